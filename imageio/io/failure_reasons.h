// The failure reasons the I/O object gives itself, where no reader or writer ran.
#pragma once

inline constexpr char kNoImageReason[] = "there is no image to load into or to save";
inline constexpr char kEmptyImageReason[] = "the image is empty: there is no picture to save";
inline constexpr char kNoFileNameReason[] = "no file name was given";
inline constexpr char kUnknownExtensionReason[] = "the file name's extension belongs to no known image format";
inline constexpr char kUnknownFormatReason[] = "the file's content matches no known image format";
inline constexpr char kUnknownTypeReason[] = "no such image format";
inline constexpr char kCannotReadReason[] = "this format cannot be read";
inline constexpr char kCannotWriteReason[] = "this format cannot be written";
inline constexpr char kNoServiceReason[] = "this kind of source cannot be opened on this system";
inline constexpr char kNoMetafileReason[] = "Windows metafiles cannot be read on this system";
inline constexpr char kNoDataReason[] = "there is no data to read";
inline constexpr char kAsciiArtFormatReason[] = "only 24-bit RGB images can be written as ASCII art";
inline constexpr char kCancelledReason[] = "cancelled";
// A format for the text of the error that kept a finished file from its place.
inline constexpr char kPutInPlaceReason[] = "the finished file could not be put in place (%s)";
