// The file work of copying, deleting and removing identical new images: plain C++ over the
// platform's file services, with no widgets and no questions.
#pragma once
