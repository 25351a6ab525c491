#pragma once
// The balloon hint: a short title and text shown at a control (a validation message that
// points at the field it is about), gone at the next click or after a few seconds.
#include <QString>

class QWidget;

void ShowBalloonHint(QWidget* control, const QString& title, const QString& text);
