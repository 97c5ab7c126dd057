#pragma once

#include <QLabel>

// A centred paragraph of an intro page in the dimmed text colour, wrapped to as many lines
// as it needs and shown exactly as given (plain text).
class IntroParagraph : public QLabel {
    Q_OBJECT
public:
    explicit IntroParagraph(const QString &text, QWidget *parent = nullptr);
};
