// How GoogleTest prints the Qt values the tests compare: text as text, sizes and places in
// numbers, so that a failure says in words what differed.
#pragma once

#include <iosfwd>

class QPoint;
class QRect;
class QSize;
class QString;

// In the global namespace, where Qt's classes are, so that GoogleTest finds them by
// argument-dependent lookup; a list of QString prints through them too.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QSize& size, std::ostream* out);
void PrintTo(const QPoint& point, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);
