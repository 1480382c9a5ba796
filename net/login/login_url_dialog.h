// Dialog 193 "用户登录": the operator's login to the web service over LoginForm.
// OK only after a successful login; the agent identity is its result.
#pragma once

#include "net/login/login_form.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui { class CDlgLoginUrl; }

class CDlgLoginUrl : public QDialog {
    Q_OBJECT
public:
    // The main server; `rememberedFile` none: nothing is remembered or read.
    CDlgLoginUrl(std::string host, unsigned port, std::optional<std::filesystem::path> rememberedFile,
                 QWidget* parent = nullptr);
    ~CDlgLoginUrl() override;

    Ui::CDlgLoginUrl& ui() { return *ui_; }
    const vz::net::LoginForm& form() const { return form_; }

public slots:
    void accept() override;  // "登录"
    void reject() override;  // not while the login request runs

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::CDlgLoginUrl> ui_;
    vz::net::LoginForm form_;
    std::string host_;
    unsigned port_;
};
