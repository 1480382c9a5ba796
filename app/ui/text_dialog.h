// Dialog 163: one free text of a record, read and edited.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class TextDialog; }

class CDlgDes : public QDialog {
    Q_OBJECT
public:
    CDlgDes(const QString& caption, const QString& text, QWidget* parent = nullptr);
    ~CDlgDes() override;

    // The text taken by "保存"; the text given while the dialog was cancelled.
    QString text() const { return text_; }
    Ui::TextDialog& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::TextDialog> ui_;
    QString text_;
};
