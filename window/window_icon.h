// The window's own icon.
#pragma once

#include <QIcon>

QIcon LunetraIcon();
