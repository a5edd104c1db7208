// The window's own icon: Lunetra's icon in every size, with a 32 x 32 face of 16 colours.
#pragma once

#include <QIcon>

QIcon LunetraIcon();
