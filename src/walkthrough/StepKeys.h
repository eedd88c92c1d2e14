#pragma once
// Return is each step's main button and Esc its skip, in both panels.

class QAbstractButton;
class QKeyEvent;

namespace tipwell::StepKeys {

// Clicks the button Return or Esc stands for (without modifiers) and
// accepts the event; false for any other key.
bool press(QKeyEvent* event, QAbstractButton* main, QAbstractButton* skip);

}  // namespace tipwell::StepKeys
