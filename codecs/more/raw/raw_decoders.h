// The RAW decoders as the reader and the plug-in use them: the library's own stages, with
// its per-pixel loops of white balance, interpolation and conversion to RGB (one thread
// each in the library) run over bands of rows at once, and its working image (8 bytes a
// pixel, 190 MB for 24 megapixels) in 2 MB pages where the kernel has them: first writes to
// fresh 4 KB pages cost more than the decoding itself on a busy virtual machine. Every
// pixel is computed by the same arithmetic from the same inputs, so the image is the
// library's to the bit.
#pragma once

#include <libraw/libraw.h>

#include <cstddef>

// Asks for 2 MB pages over a large block that nothing has written yet; only a hint, which a
// kernel without them ignores.
void RawAdviseLargePages(void* block, size_t bytes);

class TRawDecoders : public LibRaw {
 public:
  TRawDecoders();

  // True once the decoders met the end of the file inside the sensor data: the file was cut
  // short. Their reports of damage come here instead of to the standard error.
  bool SensorDataCut() const { return sensor_data_cut_; }

  // The sensor data's buffer in 2 MB pages too: the decoders make it just before they read
  // the sensor data, so their input calls this before each read. Answers True once done.
  bool AdviseSensorPages();

 private:
  static void OnDataError(void* self, const char* file, int offset);
  bool sensor_advised_ = false;
  bool sensor_data_cut_ = false;

 protected:
  void copy_bayer(unsigned short cblack[4], unsigned short* dmaxp) override;
  void scale_colors_loop(float scale_mul[4]) override;
  void lin_interpolate_loop(int* code, int size) override;
  void convert_to_rgb_loop(float out_cam[3][4]) override;
};
