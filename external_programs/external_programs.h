// Choosing and starting the image editor, and opening the default viewer.
#pragma once
