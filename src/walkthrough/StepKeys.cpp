#include "walkthrough/StepKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace tipwell::StepKeys {

bool press(QKeyEvent* event, QAbstractButton* main, QAbstractButton* skip) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    // Keypad Enter carries the keypad flag; it is Return all the same.
    if (!(enter || escape) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (QAbstractButton* button = enter ? main : skip) button->click();
    event->accept();
    return true;
}

void keepFocus(QWidget* view, bool stepChanged) {
    QWidget* focused = view->focusWidget();
    if (!focused || focused == view || !view->isAncestorOf(focused)) return;
    if (stepChanged || !focused->isVisibleTo(view)) view->setFocus(Qt::OtherFocusReason);
}

}  // namespace tipwell::StepKeys
