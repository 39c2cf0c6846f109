#pragma once

// The pictures of the navigation buttons, drawn rather than loaded: 16 x 16, black on a transparent
// ground, so the disabled state greys them like any other icon.

#include <QIcon>

namespace quorrin::lists {

enum class NavigationPicture {
    First,    // a vertical bar and a left-pointing triangle
    Previous, // a left-pointing triangle
    Next,     // a right-pointing triangle
    Last,     // a right-pointing triangle and a vertical bar
};

QIcon navigationIcon(NavigationPicture picture);

} // namespace quorrin::lists
