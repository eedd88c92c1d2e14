#pragma once
// Return is each step's main button and Esc its skip, in both panels; a
// focused button takes Return itself.

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace tipwell::StepKeys {

// Clicks the button Return or Esc stands for (without modifiers) and
// accepts the event; false for any other key.
bool press(QKeyEvent* event, QAbstractButton* main, QAbstractButton* skip);

// After a view's refresh: when the step changed, or the control with focus
// went away with its section, the view itself holds the keyboard again, so
// that Return and Esc keep working and Tab starts at the step's first control.
void keepFocus(QWidget* view, bool stepChanged);

}  // namespace tipwell::StepKeys
