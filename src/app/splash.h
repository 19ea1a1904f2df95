#pragma once

#include <QWidget>

namespace quivandra {

namespace platform {
class ShellOpener;
}

// The splash window shown while the program starts; the user can neither close nor resize it.
class TSplash final : public QWidget {
    Q_OBJECT
public:
    TSplash(const QString& siteHost, const QString& regionalSite, platform::ShellOpener& shell);

    void Label2Click();
    void JvThreadTimer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_regionalSite;
    platform::ShellOpener& m_shell;
};

} // namespace quivandra
