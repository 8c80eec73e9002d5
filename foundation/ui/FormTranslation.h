#pragma once

// Translation of whole forms: the caption, then every component the form owns
// by its class, then the user-interface font. A component's texts are looked up
// in the component's own context (the hash of its object name) first.

class QAction;
class QObject;
class QWidget;

// Errors end the walk; the rest of the form stays untranslated.
void TranslateForm(QWidget* form);
// Translates the component by its class, then every component it owns.
void TranslateComponent(QObject* component);
// A separator is left alone with its sub-items. With stripAccelerator every
// "&" is removed before the lookup; the sub-items are translated without stripping.
void TranslateMenuItem(QAction* item, bool stripAccelerator);
