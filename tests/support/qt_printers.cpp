/*
 * Writes Qt values as text for GoogleTest's failure messages. A rectangle is built from the size
 * and point printers, so QRect(10, 20, 300, 200) comes out as "300 x 200 at (10, 20)".
 */
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <ostream>

void PrintTo(const QString& text, std::ostream* out) {
    // GoogleTest's own printing of UTF-8 text: quoted, with unprintable characters escaped.
    *out << ::testing::PrintToString(text.toStdString());
}

void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QRect& rect, std::ostream* out) {
    PrintTo(rect.size(), out);
    *out << " at ";
    PrintTo(rect.topLeft(), out);
}
