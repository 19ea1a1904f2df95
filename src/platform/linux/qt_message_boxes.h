/*
 * Declares the Qt implementation of the program's two modal message boxes, the error box and the
 * confirmation box.
 */
#pragma once

#include "platform/message_boxes.h"

namespace quivandra::platform {

class QtMessageBoxes final : public MessageBoxes {
public:
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace quivandra::platform
