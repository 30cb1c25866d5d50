// A ProRes frame, and the slices of its first picture.
#include "bitstream/prores/frame.h"
#include "exercise.h"
#include "logging/log.h"

// Reads a frame and checks how far the cursor went, then returns to the start of the input to read
// the first picture's slice table and slices by hand, and last exercises the frame.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  ProResFrame frame;
  BitstreamContext context = ReadContext({data, size});
  const Result result = frame.Read(context);
  const auto consumed = static_cast<size_t>(context.cursor - data);
  // Even a failed read must not pass the frame size or the prefix, whichever is larger.
  if (consumed > std::max(frame.frame_size, ProResFrame::kPrefixSize)) std::abort();
  if (result == kOk && consumed != std::min<size_t>(frame.frame_size, size)) std::abort();

  ProResPicture& picture = frame.pictures[0];
  context = ReadContext({data, size});
  SkipBits(context, 8 * (ProResFrame::kPrefixSize + frame.frame_header.frame_header_size +
                         picture.picture_header.picture_header_size));
  SetParent(context, kProResFrameHeaderSlot, &frame.frame_header);
  SetParent<ProResPicture>(context, kProResPictureSlot, &picture);
  picture.slice_table.Read(context);
  for (int32_t row = -1; row < 8; ++row) {
    for (int32_t number = -1; number < 8; ++number) {
      // Each slice starts from a copy taken after the table, so no read moves the next one's
      // start.
      BitstreamContext at_slice = context;
      SetParent(at_slice, kProResSliceRowSlot, &row);
      SetParent(at_slice, kProResSliceNumberSlot, &number);
      picture.slice.Read(at_slice);
    }
  }
  fuzz::Exercise(frame);
  return 0;
}
