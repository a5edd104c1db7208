// The small JPEG that cameras embed in a photo's EXIF data (IFD1), found without decoding the
// photo: something to show at once while the photo itself decodes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pictures {

// The embedded thumbnail's JPEG bytes, from the start of a JPEG file (its EXIF segment comes
// before the picture data, so the first 64 KiB are enough); empty when there is none or the
// EXIF data does not hold together. Any bytes are safe: every offset is checked.
QByteArray ExifThumbnail(QByteArrayView head);

}  // namespace pictures
