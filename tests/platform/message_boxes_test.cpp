/*
 * Checks that the Qt message boxes show the expected icon and text and turn key presses into
 * answers. Each test arms answerNextBox before making the blocking call, because the box runs its
 * own modal loop. The polling timer fires inside that loop, notes what the box shows, and presses
 * the key that closes it.
 */
#include "platform/linux/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using quivandra::platform::QtMessageBoxes;

struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
};

// Presses key in the next message box that opens and notes what that box showed.
void answerNextBox(Qt::Key key, BoxSeen& seen)
{
    // Polls every 10 ms because the box does not exist yet when this is called; the timer deletes
    // itself once it has found one.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, key, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Recorded before the key press, since the click closes the box.
        seen = {box->icon(), box->text()};
        poll->deleteLater();
        QTest::keyClick(box, key);
    });
    poll->start(10);
}

TEST(MessageBoxes, ConfirmationIsAQuestionWithYesByDefaultAndEscapeForNo)
{
    const struct {
        Qt::Key key;
        bool answer;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        BoxSeen seen;
        answerNextBox(c.key, seen);
        // Return presses the default button, so true here means Yes is the default; Escape must
        // give false.
        EXPECT_EQ(QtMessageBoxes().confirm(nullptr, "Quivandra", "¿Ir al sitio?"), c.answer);
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.text, "¿Ir al sitio?");
    }
}

TEST(MessageBoxes, ErrorBoxShowsTheTextWithAnErrorIcon)
{
    BoxSeen seen;
    answerNextBox(Qt::Key_Return, seen);
    QtMessageBoxes().error(nullptr, "Quivandra", "Ha ocurrido un error");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.text, "Ha ocurrido un error");
}

} // namespace
