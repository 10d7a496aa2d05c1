/*
 * Decodes the JPEG image a stream holds into a bitmap and records in the parameters what the file
 * says about itself. The data passes through one library object: the header is read first, its
 * colour space and the caller's options settle the container format and the kind of rows, and the
 * rows are then read into the bitmap. The saved markers are copied out of that object before it is
 * finished and destroyed, and the metadata is parsed from the copy afterwards. Library errors
 * arrive as exceptions, are caught stage by stage and end up in Progress, so a failed decode still
 * delivers the markers read so far.
 */
#include "codecs/photo/jpeg/jpeg_reader.h"

#include <algorithm>

#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_budget.h"
#include "codecs/photo/jpeg/jpeg_error.h"
#include "codecs/photo/jpeg/jpeg_source.h"
#include "imagebase/params/params.h"
#include "platform/core/text.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"

namespace {

// What the file's coded colour space means to the parameters (name and samples per pixel) and to
// the decode (the rows wanted from the library).
struct TJpegFileSpace {
  TIOJPEGColorspace Param;
  Integer Samples;
  // The rows the library is asked for; JCS_UNKNOWN for colour spaces this reader does not
  // deliver (Param and Samples then mean nothing).
  J_COLOR_SPACE Rows;
};

TJpegFileSpace FileSpaceOf(J_COLOR_SPACE file) {
  switch (file) {
    case JCS_GRAYSCALE: return {ioJPEG_GRAYLEV, 1, JCS_GRAYSCALE};
    // The library writes colour rows blue first, the container's own order.
    case JCS_RGB: return {ioJPEG_RGB, 3, JCS_EXT_BGR};
    // Param and Samples describe the file, Rows the decoded result: a YCbCr file is reported as
    // YCbCr although its rows arrive as BGR.
    case JCS_YCbCr: return {ioJPEG_YCbCr, 3, JCS_EXT_BGR};
    case JCS_CMYK: return {ioJPEG_CMYK, 4, JCS_CMYK};
    // The library turns YCCK into CMYK but not into RGB, so four-component files leave it as CMYK
    // and any step to BGR is made later, row by row.
    case JCS_YCCK: return {ioJPEG_YCbCrK, 4, JCS_CMYK};
    default: return {ioJPEG_YCbCr, 0, JCS_UNKNOWN};
  }
}

// The container format that holds such rows without conversion. Raw YCbCr shares the 24-bit
// format, as it also has three bytes per pixel.
TPxPixelFormat NativeFormatOf(J_COLOR_SPACE rows) {
  switch (rows) {
    case JCS_GRAYSCALE: return px8g;
    case JCS_EXT_BGR:
    case JCS_YCbCr:
    case JCS_RGB: return px24RGB;
    case JCS_CMYK: return pxCMYK;
    default: return pxnull;
  }
}

// The markers the library saved, in file order, without the first APP0 (the JFIF header
// the writer makes again).
void CopySavedMarkers(const jpeg_decompress_struct& info, TPxMarkerList& markers) {
  // Markers of an earlier image must not mix with this one's, even when this header turns out
  // unreadable.
  markers.Clear();
  bool first_app0 = true;
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 && first_app0) {
      first_app0 = false;
      continue;
    }
    markers.AddMarker(m->marker, m->data, Word(std::min<unsigned>(m->data_length, 0xFFFF)));
  }
}

// One decompression object with everything it holds; destroyed however the reader ends.
class TJpegDecompression {
 public:
  explicit TJpegDecompression(const TProgressRec& progress) {
    // The error manager has to be in place before the create call, which already reports its
    // failures through it.
    info.err = SetupJpegErrorManager(errors, progress);
    JpegGuarded(errors, [&] { jpeg_create_decompress(&info); });
    created = true;
  }
  ~TJpegDecompression() {
    if (created) jpeg_destroy_decompress(&info);
  }
  // A copy would hand the same library memory to jpeg_destroy_decompress twice.
  TJpegDecompression(const TJpegDecompression&) = delete;
  TJpegDecompression& operator=(const TJpegDecompression&) = delete;

  jpeg_decompress_struct info{};
  TJpegErrorManager errors;
  TJpegStreamSource source;
  bool created = false;
};

// Has to run before the header of the image is read, because the library discards markers it was
// not told to keep. The limit 0xFFFF is above the longest payload, 65533 bytes, so nothing is cut.
void SaveMetadataMarkers(jpeg_decompress_struct& info) {
  jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&info, JPEG_APP0 + m, 0xFFFF);
}

// The EXIF thumbnail shortcut: a parameters-only pass reads the metadata; when it found a
// thumbnail, that is the image. Otherwise the caller decodes the full image.
bool DeliverExifThumbnail(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                          const TJpegDecodeOptions& Options) {
  // A thumbnail left from an earlier file would otherwise pass the emptiness test below as this
  // file's.
  if (TPxBitmap* thumbnail = IOParams.EXIF_Bitmap()) thumbnail->FreeImage();
  // Cleared during the nested DecodeJpeg call, which would otherwise enter this function again
  // without end; set again afterwards.
  IOParams.SetJPEG_GetExifThumbnail(false);
  // The caller's wanted size. The preview pass overwrites it with the file's size, yet the full
  // decode needs it to choose an automatic scale.
  const Integer width = IOParams.Width(), height = IOParams.Height();
  TJpegDecodeOptions metadata_only = Options;
  metadata_only.Preview = true;
  metadata_only.ReadMetadata = true;
  metadata_only.ReadICC = false;
  metadata_only.MaxRows = -1;
  metadata_only.NativePixelFormat = IOParams.IsNativePixelFormat;
  DecodeJpeg(Stream, Bitmap, IOParams, Progress, metadata_only);
  Stream.SetPosition(0);
  IOParams.SetJPEG_GetExifThumbnail(true);
  if (TPxBitmap* thumbnail = IOParams.EXIF_Bitmap(); thumbnail && !thumbnail->IsEmpty()) {
    Bitmap.Assign(*thumbnail);
    return true;
  }
  IOParams.SetWidth(width);
  IOParams.SetHeight(height);
  IOParams.SetOriginalWidth(width);
  IOParams.SetOriginalHeight(height);
  return false;
}

}  // namespace

Integer DecodeJpeg(TStream& Stream, TStream* TablesStream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress, bool Preview, bool RawComponents, bool ReadMetadata, bool InvertCMYK,
                   bool ReleaseICC, bool ReadICC, Integer MaxRows, bool NativePixelFormat) {
  return DecodeJpeg(Stream, Bitmap, IOParams, Progress,
                    {.Tables = TablesStream,
                     .Preview = Preview,
                     .RawComponents = RawComponents,
                     .ReadMetadata = ReadMetadata,
                     .InvertCMYK = InvertCMYK,
                     .ReleaseICC = ReleaseICC,
                     .ReadICC = ReadICC,
                     .MaxRows = MaxRows,
                     .NativePixelFormat = NativePixelFormat});
}

// Answers the rows read. Failures are told through Progress, so the count alone does not tell
// success: a preview and a delivered thumbnail answer 0 as well.
Integer DecodeJpeg(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                   const TJpegDecodeOptions& Options) {
  if (IOParams.JPEG_GetExifThumbnail() && DeliverExifThumbnail(Stream, Bitmap, IOParams, Progress, Options)) return 0;

  // Written again at the end only when the library warned, so the values of an earlier file have
  // to go now.
  IOParams.fJPEG_WarningTot = 0;
  IOParams.fJPEG_WarningCode = 0;
  Int64 start = -1;
  try {
    start = IsJpegStream(Stream, true);
  } catch (const Exception&) {
    start = -1;
  }
  if (start < 0) {
    Progress.Fail("JPEG: the file does not start with a JPEG image");
    return 0;
  }
  Stream.SetPosition(start);

  if (Options.ReadICC) {
    try {
      ReadJpegIccProfile(Stream, IOParams);
    } catch (const Exception&) {
      // A damaged profile does not stop the image: it is read without one.
    }
  }
  const bool color_managed = PxGlobalSettings().EnableCMS && IOParams.fInputICCProfile != nullptr;

  Integer rows = 0;
  bool has_jfif_resolution = false;
  try {
    TJpegDecompression d(Progress);
    jpeg_decompress_struct& info = d.info;
    bool header_read = false;
    try {
      // Abbreviated streams keep their quantisation and Huffman tables elsewhere. Reading that
      // stream first leaves the tables in info for the image that follows; FALSE accepts a stream
      // without an image. A preview decodes no rows and needs no tables.
      if (Options.Tables && Options.Tables != &Stream && !Options.Preview) {
        AttachJpegStreamSource(&info, d.source, *Options.Tables, Progress);
        JpegGuarded(d.errors, [&] { jpeg_read_header(&info, FALSE); });
      }
      AttachJpegStreamSource(&info, d.source, Stream, Progress);
      JpegGuarded(d.errors, [&] { SaveMetadataMarkers(info); });
      JpegGuarded(d.errors, [&] { jpeg_read_header(&info, TRUE); });
      // Stays false after an error, which skips the decode but not the copying of markers further
      // down.
      header_read = true;
    } catch (const Exception&) {
      Progress.Abort();
    }

    if (header_read) {
      const TJpegFileSpace space = FileSpaceOf(info.jpeg_color_space);
      IOParams.SetImageCount(1);
      IOParams.fBitsPerSample = 8;
      // A colour space the parameters have no name for leaves them as they were.
      if (space.Rows != JCS_UNKNOWN) {
        IOParams.fSamplesPerPixel = space.Samples;
        IOParams.fJPEG_ColorSpace = space.Param;
      }
      J_COLOR_SPACE rows_space = space.Rows;
      // Coded as YCbCr or as RGB, the components come out as they are: asking an RGB file
      // for YCbCr rows is a conversion the library refuses.
      if (Options.RawComponents && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB))
        rows_space = info.jpeg_color_space;
      info.out_color_space = rows_space == JCS_UNKNOWN ? info.jpeg_color_space : rows_space;
      // A value outside the library's methods falls back to the accurate integer transform.
      info.dct_method = IOParams.JPEG_DCTMethod() <= ioJPEG_FLOAT ? J_DCT_METHOD(IOParams.JPEG_DCTMethod()) : JDCT_ISLOW;

      Integer dpi_x = 0, dpi_y = 0;
      has_jfif_resolution = JfifResolution(info, dpi_x, dpi_y);
      if (!has_jfif_resolution) {
        // No resolution in the file (or only an aspect ratio): the usual default, which
        // an EXIF resolution may still replace.
        dpi_x = PxGlobalSettings().DefaultDPIX;
        dpi_y = PxGlobalSettings().DefaultDPIY;
      }
      IOParams.SetDpiX(dpi_x);
      IOParams.SetDpiY(dpi_y);

      IOParams.FreeColorMap();
      IOParams.fJPEG_Progressive = info.progressive_mode != 0;
      IOParams.fOriginalWidth = Integer(info.image_width);
      IOParams.fOriginalHeight = Integer(info.image_height);

      // Width and Height still hold the wanted size here. They are overwritten with the real size
      // further down, so the scale must be chosen first.
      const int denominator = JpegScaleDenominator(IOParams.JPEG_Scale(), Integer(info.image_width),
                                                   Integer(info.image_height), IOParams.Width(), IOParams.Height());
      info.scale_num = 1;
      info.scale_denom = unsigned(denominator);
      IOParams.fJPEG_Scale_Used = denominator;

      // A preview reports the full size of the image, whatever scale was chosen above.
      if (Options.Preview) {
        IOParams.fWidth = Integer(info.image_width);
        IOParams.fHeight = Integer(info.image_height);
      } else if (rows_space == JCS_UNKNOWN) {
        // Two-component and other unusual colour spaces have no form in the container.
        Progress.Fail(Format("JPEG: images with %d components in colour space %d cannot be shown",
                             info.num_components, int(info.jpeg_color_space)));
      } else {
        // The container's format decides the rows asked of the library: gray files reach a
        // 24-bit container through the library's own expansion.
        const TPxPixelFormat format = Options.NativePixelFormat ? NativeFormatOf(rows_space) : px24RGB;
        TJpegRowTarget target;
        target.Bitmap = &Bitmap;
        target.IOParams = &IOParams;
        // A gray file gives px8g and gray rows with NativePixelFormat, but px24RGB and BGR rows
        // without it. A CMYK file without it keeps CMYK rows against a px24RGB container, and
        // ReadJpegRows converts them line by line.
        target.Rows = format == px8g ? JCS_GRAYSCALE : rows_space == JCS_GRAYSCALE ? JCS_EXT_BGR : rows_space;
        // Only BGR rows can take this path; it also keeps ReadJpegRows from writing them straight
        // into the container.
        target.ColorManaged = color_managed && rows_space == JCS_EXT_BGR;
        target.InvertCMYK = Options.InvertCMYK;
        info.out_color_space = target.Rows;
        bool started = false;
        try {
          // Fills in output_width and output_height for the chosen scale without starting the
          // decode, so the memory needed can be judged before the library allocates its working
          // buffers.
          JpegGuarded(d.errors, [&] { jpeg_calc_output_dimensions(&info); });
          const Int64 container = std::max<Int64>(PixelFormatRowLen(format, Int64(info.output_width)), 0) *
                                  Int64(info.output_height);
          if (!JpegFitsBudget(info, JpegDecodeBytes(info, container), Stream.Size() - start)) {
            Progress.Fail(ExceedsFileReason("JPEG", info.image_width, info.image_height));
          } else {
            JpegGuarded(d.errors, [&] { jpeg_start_decompress(&info); });
            started = true;
          }
        } catch (const Exception&) {
          Progress.Abort();
        }
        if (started) {
          // The scaled size: 4000 x 3000 at denominator 4 becomes 1000 x 750, while the original
          // size fields keep 4000 x 3000.
          IOParams.fWidth = Integer(info.output_width);
          IOParams.fHeight = Integer(info.output_height);
          if (!Bitmap.Allocate(Integer(info.output_width), Integer(info.output_height), format)) {
            Progress.Fail(NoMemoryReason("JPEG", info.output_width, info.output_height));
          } else {
            const Integer max_rows = Options.MaxRows < 0 ? Bitmap.Height() : Options.MaxRows;
            try {
              rows = ReadJpegRows(info, d.errors, target, max_rows, Progress);
            } catch (const Exception&) {
              Progress.Abort();
            }
            // Rows already delivered stay in the bitmap and in the count; the abort tells that the
            // image is incomplete.
            if (rows < max_rows) Progress.Abort();
          }
        }
      }
    }

    // The saved markers live in the library's image memory, which jpeg_finish_decompress releases,
    // so they have to be copied before it.
    CopySavedMarkers(info, IOParams.JPEG_MarkerList());
    // Pixels that went through the transform no longer match the file's profile. Its APP2 markers
    // leave the list, and with them whatever else the file kept in APP2.
    if (Options.ReleaseICC && color_managed && IOParams.InputICCProfile().IsTransforming()) {
      IOParams.InputICCProfile().FreeTransform();
      IOParams.JPEG_MarkerList().DeleteMarkerInstances(JPEG_APP2);
    }
    // After a preview, an error or an abort the object is not finished; its destructor releases it
    // in whatever state it is.
    if (!Progress.Aborted() && !Options.Preview && header_read) {
      d.errors.Aborting = nullptr;
      try {
        JpegGuarded(d.errors, [&] { jpeg_finish_decompress(&info); });
      } catch (const Exception&) {
        Progress.Abort();
      }
    }
    // Read after the finish so that warnings raised there count too. The library counts in a long,
    // which is capped to fit the field.
    if (d.errors.pub.num_warnings > 0) {
      IOParams.fJPEG_WarningTot = Integer(std::min<long>(d.errors.pub.num_warnings, INT32_MAX));
      IOParams.fJPEG_WarningCode = d.errors.LastWarning;
    }
  } catch (const Exception&) {
    // The decompression object could not be made (memory).
    Progress.Fail("JPEG: the library could not be set up (out of memory)");
  }

  // Works on the copied marker list, so it needs no library object, and comes after the rows
  // because it may turn the finished bitmap.
  if (Options.ReadMetadata) ReadJpegMetadata(Bitmap, IOParams, has_jfif_resolution);
  return rows;
}
