#include "app/ui/text_dialog.h"

#include "ui_text_dialog.h"

CDlgDes::CDlgDes(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TextDialog>()), text_(text)
{
    ui_->setupUi(this);
    ui_->captionLabel->setText(caption + QLatin1Char(':'));
    ui_->textEdit->setPlainText(text);
    connect(ui_->saveButton, &QPushButton::clicked, this, [this] {
        text_ = ui_->textEdit->toPlainText();
        accept();
    });
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CDlgDes::~CDlgDes() = default;
