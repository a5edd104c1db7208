// The window's own icon: Lunetra's icon in every size, with a 32 x 32 face of 16 colours.
#pragma once

#include <QIcon>

QIcon LunetraIcon();
// The 32 x 32 face alone: drawn from the program's own text in no time, where the other sizes
// are pictures to decode (and, to find their format, every picture plugin to load).
QIcon LunetraFace();
