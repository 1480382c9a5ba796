// Dialog 171: sets, changes or clears the start-up password.
#pragma once

#include <QDialog>

#include <filesystem>
#include <memory>
#include <optional>

namespace Ui { class PasswordDialog; }

class CDlgPwdEdit : public QDialog {
    Q_OBJECT
public:
    // `file`: the password file; the default is the one the start-up page reads.
    explicit CDlgPwdEdit(QWidget* parent = nullptr,
                         std::optional<std::filesystem::path> file = std::nullopt);
    ~CDlgPwdEdit() override;

    Ui::PasswordDialog& ui() { return *ui_; }
    // The "确定" button.
    void apply();

private:
    std::unique_ptr<Ui::PasswordDialog> ui_;
    std::optional<std::filesystem::path> file_;
    std::string stored_;
};
