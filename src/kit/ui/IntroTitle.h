#pragma once

#include <QLabel>

// The heading of an intro page, shown exactly as given (plain text).
class IntroTitle : public QLabel {
    Q_OBJECT
public:
    explicit IntroTitle(const QString &text, QWidget *parent = nullptr);
};
