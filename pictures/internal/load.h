// Decoding a file that has been looked at already: the picture service looks at it first, on its
// own threads, to know whether a rendition it holds is still the file's, and decodes only when
// it is not.
#pragma once

#include <QString>
#include <stop_token>
#include <system_error>

#include "files/file_system.h"
#include "pictures/memory_budget.h"
#include "pictures/picture.h"

namespace pictures::internal {

// Looks at the file the path names, whatever bytes its name is made of; false with the reason
// when it cannot be looked at.
bool Identify(const QString& path, files::FileIdentity& identity, std::error_code& error);

// LoadPicture and LoadThumbnail of a file as `seen` just before: the picture carries `seen`, and
// a file that is no longer so once its bytes are read is Changed.
Picture LoadPictureAsSeen(const QString& path, const files::FileIdentity& seen,
                          const PictureRequest& request, std::stop_token stop,
                          MemoryBudget& budget);
Picture LoadThumbnailAsSeen(const QString& path, const files::FileIdentity& seen,
                            std::stop_token stop, MemoryBudget& budget);

}  // namespace pictures::internal
