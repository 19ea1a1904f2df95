#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

namespace quivandra::admin {

inline constexpr int kButtonHeight = 15;

// One button picture, kButtonHeight pixels high on a transparent ground. Names the drawing
// does not know become a capsule with the name written on it. Needs a QGuiApplication (fonts).
QImage drawButton(const std::string& name);

// The fallback banner, 468 x 60.
QImage drawBanner();

// The same as GIF files, their soft edges blended for the page colour of the cheat tab.
QByteArray buttonGif(const std::string& name);
QByteArray bannerGif();

} // namespace quivandra::admin
