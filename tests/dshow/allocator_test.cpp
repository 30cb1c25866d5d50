// The same calls go to our allocator and to the platform's, which must both answer as expected.
#include "dshow/allocator.h"

#include <future>

#include "dshow/guid_names.h"
#include "dshow/support/test_filters.h"

namespace dshow {
namespace {

// Each test runs twice, on our allocator when the parameter is true and on the platform's when it
// is false. The base class comes first, so COM is ready before the constructor creates anything
// and objects are counted only after `allocator` has been released.
class Allocator : public test::ComTest, public testing::WithParamInterface<bool> {
 protected:
  Allocator() {
    if (GetParam()) {
      allocator = MakeCom<CMemAllocator>();
    } else {
      EXPECT_EQ(allocator.Create(CLSID_MemoryAllocator), S_OK);
    }
  }

  HRESULT Take(ComPtr<IMediaSample>& sample, DWORD flags = 0) {
    return allocator->GetBuffer(sample.Put(), nullptr, nullptr, flags);
  }

  ComPtr<IMemAllocator> allocator;
};

INSTANTIATE_TEST_SUITE_P(, Allocator, testing::Bool(), [](const auto& p) { return p.param ? "Ours" : "Platform"; });

TEST_P(Allocator, FollowsTheCommitProtocol) {
  ComPtr<IMediaSample> first, second, third;
  EXPECT_TRUE(FAILED(allocator->Commit()));
  EXPECT_EQ(Take(first), VFW_E_NOT_COMMITTED);
  // The fields are count, size, alignment and prefix. The alignment of 0 is what gets this request
  // refused.
  ALLOCATOR_PROPERTIES unaligned{2, 100, 0, 0}, actual;
  EXPECT_EQ(allocator->SetProperties(&unaligned, &actual), VFW_E_BADALIGN);
  ASSERT_EQ(test::CommitBuffers(*allocator, 2, 100), S_OK);
  // The allocator is already committed, so `SetProperties` refuses and `CommitBuffers` returns
  // that answer without calling `Commit` again.
  EXPECT_EQ(test::CommitBuffers(*allocator, 3, 100), VFW_E_ALREADY_COMMITTED);
  ASSERT_EQ(Take(first), S_OK);
  ASSERT_EQ(Take(second), S_OK);
  // Both buffers are held. Without the flag this call would block for ever, as nothing else gives
  // one back.
  EXPECT_EQ(Take(third, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

  // It does not matter whether the task reaches `GetBuffer` before or after the reset below:
  // either way one buffer comes free for it.
  auto waiter = std::async(std::launch::async, [&] { return Take(third); });
  second.Reset();
  EXPECT_EQ(waiter.get(), S_OK);
  // `first` and `third` now hold both buffers, so nothing but the decommit can end this wait.
  waiter = std::async(std::launch::async, [&] { return Take(second); });
  EXPECT_EQ(allocator->Decommit(), S_OK);
  const HRESULT interrupted = waiter.get();
  // Wine's allocator, now and then, answers a wait that the decommit ends with VFW_E_TIMEOUT: a failure all the same.
  if (GetParam() || interrupted != VFW_E_TIMEOUT) {
    EXPECT_EQ(interrupted, VFW_E_NOT_COMMITTED);
  }
  // Two samples are still out, so the properties cannot change even though the allocator is no
  // longer committed.
  EXPECT_TRUE(FAILED(test::CommitBuffers(*allocator, 3, 100)));
  // A held sample keeps its memory through the decommit: all 100 bytes must still be writable.
  test::Fill(*first, test::RandomBytes(100));
}

TEST_P(Allocator, SampleKeepsItsPropertiesUntilItIsReused) {
  // With a single buffer, each later `Take` must get this same sample back. `Take` waits for a
  // free buffer, so `Put` has to let go of the old reference first.
  ASSERT_EQ(test::CommitBuffers(*allocator, 1, 100), S_OK);
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(Take(sample), S_OK);
  REFERENCE_TIME start = 5, stop = 9;
  sample->SetMediaTime(&start, &stop);
  sample->SetTime(&start, nullptr);
  // With a start of 5 and no stop, the sample makes up a stop one unit later: 5 + 1 = 6.
  EXPECT_EQ(sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(stop, 6);
  EXPECT_EQ(sample->GetMediaTime(&start, &stop), S_OK);
  EXPECT_EQ(stop, 9);
  // One byte more than the buffer's 100 is refused.
  EXPECT_EQ(sample->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);
  sample->SetActualDataLength(7);
  sample->SetSyncPoint(TRUE);
  CMediaType type(MEDIATYPE_Audio, FourCcSubtype(WAVE_FORMAT_PCM), FORMAT_WaveFormatEx);
  type.SetFormat(test::Hex("01 02 03"));
  sample->SetMediaType(&type);

  AM_MEDIA_TYPE* carried = nullptr;
  ASSERT_EQ(sample->GetMediaType(&carried), S_OK);
  // `GetMediaType` hands out a copy that the caller must free, and `AdoptMediaType` takes that
  // over.
  EXPECT_TRUE(AdoptMediaType(carried) == type);
  AM_SAMPLE2_PROPERTIES properties{};
  auto* const raw = reinterpret_cast<BYTE*>(&properties);
  ASSERT_EQ(sample.As<IMediaSample2>()->GetProperties(sizeof properties, raw), S_OK);
  // Each setter above left its flag. The stop time was null, so `AM_SAMPLE_STOPVALID` is absent.
  EXPECT_EQ(properties.dwSampleFlags, DWORD{AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_TYPECHANGED});
  EXPECT_EQ(properties.lActual, 7);
  EXPECT_EQ(properties.pbBuffer, test::BytesOf(*sample).data());
  // The flags are replaced as a whole, not merged: the splice point set earlier goes and the
  // discontinuity comes.
  properties.dwSampleFlags = AM_SAMPLE_DATADISCONTINUITY | AM_SAMPLE_TIMEVALID;
  properties.pMediaType = nullptr;
  properties.dwTypeSpecificFlags = 0x30;
  properties.dwStreamId = AM_STREAM_CONTROL;
  ASSERT_EQ(sample.As<IMediaSample2>()->SetProperties(sizeof properties, raw), S_OK);
  EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
  EXPECT_EQ(sample->IsDiscontinuity(), S_OK);
  // Cleared, so that the values checked next can come only from the sample.
  properties = {};
  ASSERT_EQ(sample.As<IMediaSample2>()->GetProperties(sizeof properties, raw), S_OK);
  EXPECT_EQ(properties.dwTypeSpecificFlags, 0x30u);
  EXPECT_EQ(properties.dwStreamId, DWORD{AM_STREAM_CONTROL});

  // Whatever the last user set, the next starts from none of it.
  ASSERT_EQ(Take(sample), S_OK);
  EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);
  EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
  EXPECT_EQ(sample->GetMediaTime(&start, &stop), VFW_E_MEDIA_TIME_NOT_SET);
  EXPECT_EQ(sample->GetMediaType(&carried), S_FALSE);
  properties = {};
  ASSERT_EQ(sample.As<IMediaSample2>()->GetProperties(sizeof properties, raw), S_OK);
  EXPECT_EQ(properties.pMediaType, nullptr);
  // Wine's allocator keeps these two for the next user; ours starts each use without them.
  if (GetParam()) {
    EXPECT_EQ(properties.dwTypeSpecificFlags, 0u);
    EXPECT_EQ(properties.dwStreamId, DWORD{AM_STREAM_MEDIA});
  }

  // And one that carried a type alone loses it too.
  sample->SetMediaType(&type);
  ASSERT_EQ(Take(sample), S_OK);
  EXPECT_EQ(sample->GetMediaType(&carried), S_FALSE);
}

TEST(MemAllocator, AlignsThePrefixAndOutlivesItsLastClient) {
  auto allocator = MakeCom<CMemAllocator>();
  ALLOCATOR_PROPERTIES properties{2, 100, 64, 8};
  ASSERT_EQ(allocator->SetProperties(&properties, &properties), S_OK);
  // Prefix and data together fill whole multiples of the alignment: 8 + 100 = 108 rounds up to
  // 128, which leaves 120 for data.
  EXPECT_EQ(properties.cbBuffer, 120);
  ASSERT_EQ(allocator->Commit(), S_OK);
  ComPtr<IMediaSample> samples[2];
  for (auto& sample : samples) allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0);
  // From here on only the two samples keep the allocator and its memory alive.
  allocator.Reset();
  // The prefix begins on a 64-byte boundary, so the data lies 8 bytes past one.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(test::BytesOf(*samples[1]).data()) % 64, 8u);
  test::Fill(*samples[1], test::RandomBytes(120));
}

TEST(MediaType, NamesAndSizes) {
  EXPECT_EQ(GuidName(FourCcSubtype(WAVE_FORMAT_PCM)), "MEDIASUBTYPE_PCM");
  EXPECT_EQ(GuidName(MEDIASUBTYPE_MPEG2_TRANSPORT), "MEDIASUBTYPE_MPEG2_TRANSPORT");
  // A code without a name is written as the full GUID, with the code in its first field.
  EXPECT_EQ(GuidName(FourCcSubtype(0xABCD)), "{0000ABCD-0000-0010-8000-00AA00389B71}");
  const BITMAPINFOHEADER header{.biWidth = 721, .biHeight = -576, .biBitCount = 24};
  // A row of 721 pixels at 3 bytes takes 2163 bytes, padded to 2164, a multiple of four. The
  // negative height means top-down rows and counts as 576.
  EXPECT_EQ(GetBitmapSize(header), 2164u * 576);
}

}  // namespace
}  // namespace dshow
