// What a photo's EXIF data tells without decoding the photo: its orientation, and the small JPEG
// that cameras embed in it (IFD1), something to show at once while the photo itself decodes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pictures {

// The embedded thumbnail's JPEG bytes, from the start of a JPEG file (its EXIF segment comes
// before the picture data, so the first 64 KiB are enough); empty when there is none or the
// EXIF data does not hold together. Any bytes are safe: every offset is checked.
QByteArray ExifThumbnail(QByteArrayView head);

// The orientation (1 to 8) that the EXIF data's TIFF structure gives the picture; 0 when it
// gives none or one out of range. Any bytes are safe.
int ExifOrientation(QByteArrayView tiff);

}  // namespace pictures
