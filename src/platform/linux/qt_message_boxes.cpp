#include "platform/linux/qt_message_boxes.h"

#include <QMessageBox>

namespace quivandra::platform {

void QtMessageBoxes::error(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

bool QtMessageBoxes::confirm(QWidget* parent, const QString& title, const QString& text)
{
    // With Yes and No only, QMessageBox makes Escape answer No.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
           == QMessageBox::Yes;
}

} // namespace quivandra::platform
