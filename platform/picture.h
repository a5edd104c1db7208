// Loading pictures for the window's picture boxes.
#pragma once
