#pragma once

#include <QString>

class QWidget;

namespace quivandra::platform {

// The two modal boxes the program shows; both wait for the user.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // Error icon, one OK button.
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;

    // Question icon, Yes and No, Yes the default and Escape answering No. True for Yes.
    // A null parent centres the box on the screen.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
};

} // namespace quivandra::platform
