#pragma once
// The two panels of the walkthrough, apart from the panel class so that the
// pure step rules need no widgets.

namespace tipwell {

enum class GlassPanelKind {
    notch,  // hangs from the top edge of the screen: welcome, permission, done
    card,   // floats near the middle of the screen: the three lessons
};

}  // namespace tipwell
