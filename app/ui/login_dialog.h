// Dialog 162: the start-up page. It shows the program's own login page in the
// embedded browser; the page's "ButtonOK" admits the operator (with the start-up
// password when one is set), "ButtonCancel" ends the program.
#pragma once

#include <QDialog>
#include <QObject>

#include <memory>
#include <string>

namespace Ui { class LoginDialog; }
class QWebEngineView;

// What the page may call. Offered only to pages of the program's own resources.
class StartupBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool passwordRequired READ passwordRequired CONSTANT)
public:
    explicit StartupBridge(std::string passwordRecord, QObject* parent = nullptr)
        : QObject(parent), record_(std::move(passwordRecord)) {}
    bool passwordRequired() const { return !record_.empty(); }
    // Passwords refused so far.
    int refusals() const { return refusals_; }

public slots:
    // True when the operator may pass: no password set, or the right one.
    bool ok(const QString& password);
    void cancel();

signals:
    void admitted();
    void cancelled();

private:
    std::string record_;
    int refusals_ = 0;
};

class CDlgLogin : public QDialog {
    Q_OBJECT
public:
    // `passwordRecord`: the stored start-up password record (empty: none set).
    explicit CDlgLogin(std::string passwordRecord, QWidget* parent = nullptr);
    ~CDlgLogin() override;

    QWebEngineView* page() const;
    StartupBridge& bridge() { return *bridge_; }

    static const QUrl& pageUrl();

private:
    std::unique_ptr<Ui::LoginDialog> ui_;
    StartupBridge* bridge_;
};
