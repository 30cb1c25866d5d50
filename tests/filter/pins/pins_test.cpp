// The operations of the pins that no COM interface reaches.
#include "dshow/support/test_filters.h"
#include "filter/demuxer_filter.h"
#include "filter/media/guids.h"
#include "filter/settings_key.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/h264/stream_descriptor.h"
#include "support/com_values_win32.h"
#include "support/tools.h"
#include "support/transport.h"

namespace DMX {
namespace {

using dshow::CMediaType;
using dshow::ComPtr;
using test::Bytes;
using test::Hex;

class Pins : public test::ComTest {
 protected:
  Pins() {
    std::unique_ptr<dshow::CUnknown> object;
    EXPECT_EQ(DemuxerFilter::CreateInstance(nullptr, object), S_OK);
    filter = ComPtr<DemuxerFilter>::Adopt(static_cast<DemuxerFilter*>(object.release()));
  }

  DemuxerPinOutput& CreatePin(std::wstring name, CMediaType type) {
    EXPECT_EQ(filter->CreateOutputPin(&type, name.data(), ComPtr<IPin>().Put()), S_OK);
    return *filter->output_pins().FindByName(name);
  }

  /// A pin as the filter makes one for the core.
  DemuxerPinOutput& CreateCorePin(std::wstring_view name, const std::optional<LanguageCode>& language,
                                  const SPL::BaseStreamDescriptor* descriptor = nullptr) {
    StreamIdentifier id;
    id.is_ts = true;
    id.pid = 0x101;
    auto pin = dshow::MakePart<DemuxerPinOutput>(*filter, name, id, 0, language);
    BuildMediaTypes(pin->media_types(), descriptor);
    DemuxerPinOutput& made = *pin;
    filter->output_pins().Add(std::move(pin));
    return made;
  }

  test::PrivateUserKey user_key;
  ComPtr<DemuxerFilter> filter;
};

TEST_F(Pins, CopySampleStripsTheStrideAndRefusesOneThatCannotBe) {
  const Bytes payload = test::RandomBytes(100'000);
  const Bytes packets = test::Multiplex().AddPes(0x100, test::Pes(0xE0, payload, 0)).bytes();
  Bytes strided;
  test::ForEachChunk(packets, 188, [&](auto packet) {
    test::Append(strided, test::Join({Hex("474747"), {packet.begin(), packet.end()}, Hex("4747")}));
  });
  DemuxerPinOutput& output = CreatePin(L"Video", {MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO});
  ULONG pid = 0x100;
  dshow::Query<IMPEG2PIDMap>(&output)->MapPID(1, &pid, MEDIA_ELEMENTARY_STREAM);
  EXPECT_EQ(filter->output_pins().FindByStreamIdentifier({0, 0, 0, pid, true}), &output);
  const auto source = dshow::MakeCom<test::SourceFilter>();
  const auto sink = dshow::MakeCom<test::SinkFilter>();
  ASSERT_EQ(output.Connect(&sink->pin, nullptr), S_OK);
  sink->Run(0);

  DemuxerPinInput& input = filter->input_pin();
  for (const MPEG2_TRANSPORT_STRIDE layout :
       {MPEG2_TRANSPORT_STRIDE{0, 0, 0}, {0, 200, 193}, {0xFFFFFFFF, 188, 193}, {3, 188, 193}}) {
    const bool sound = layout.dwOffset == 3;
    source->pin.types = {{MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE, FORMAT_None}};
    source->pin.types[0].SetFormat(test::Ascii(test::Raw(layout)));
    ASSERT_EQ(source->pin.Connect(&input, nullptr), S_OK);
    filter->Run(0);
    test::ForEachChunk(strided, 193 * 50, [&](auto chunk) {
      EXPECT_EQ(input.CopySample(*source->pin.SampleOf(chunk)), sound ? S_OK : S_FALSE);
    });
    input.EndOfStream();
    ASSERT_TRUE(sink->pin.AwaitEnd());
    EXPECT_TRUE(sink->pin.bytes == (sound ? payload : Bytes()));
    filter->Stop();
    source->pin.Disconnect();
    input.Disconnect();
  }
  sink->Stop();
  filter->output_pins().DisconnectAll();
}

TEST_F(Pins, TheNameOfACorePinEndsInItsLanguage) {
  const struct {
    std::optional<LanguageCode> language;
    std::wstring_view name;
  } kCases[] = {
      {std::nullopt, L"AC3 (PID 257 @ Prog# 1)"},
      {LanguageCode{'e', 'n', 'g'}, L"AC3 (PID 257 @ Prog# 1) lang:eng"},
      {LanguageCode{'e', 0, 'x'}, L"AC3 (PID 257 @ Prog# 1) lang:e"},
      {LanguageCode{0, 'n', 'g'}, L"AC3 (PID 257 @ Prog# 1) lang:"},
  };
  for (const auto& [language, name] : kCases) {
    EXPECT_EQ(CreateCorePin(L"AC3 (PID 257 @ Prog# 1)", language).Name(), name);
  }
}

TEST_F(Pins, UpdateLanguageRewritesTheNameAndTheSubtitleFormat) {
  CMediaType type(MEDIATYPE_Stream, media::kSubtypeDvbSubtitles);
  type.SetFormat(Hex("5908 656E67 10 0001 0001"));
  DemuxerPinOutput& pin = CreateCorePin(L"Subtitles", LanguageCode{'e', 'n', 'g'});
  pin.media_types().ReplaceMediaTypes(type);
  pin.UpdateLanguage({.ES_info = Hex("5908 667261 10 0001 0001")});
  EXPECT_EQ(pin.Name(), L"Subtitles lang:fra");
  pin.UpdateLanguage({.ES_info = Hex("0A04 646575 00")});
  EXPECT_EQ(pin.Name(), L"Subtitles lang:deu");
  pin.GetMediaType(0, type);
  EXPECT_EQ(test::ToHex(type.format()), test::ToHex(Hex("5908 667261 10 0001 0001")));
}

using Probes = std::vector<std::unique_ptr<SPL::BaseStreamDescriptor>>;

/// The bits of `bits` in byte `byte`, which a bit error flips.
struct BitError {
  size_t byte = 0;
  uint8_t bits = 0;
};

/// What `probe`'s copies find from the start of ffmpeg's stream and from each later eighth of it, with `error` in it.
template <class Descriptor>
Probes ProbesOf(const std::string& name, const std::string& arguments, const Descriptor& probe, BitError error = {}) {
  Bytes stream = test::ReadFile(test::Ffmpeg(name, arguments));
  stream.at(error.byte) ^= error.bits;
  Probes probes;
  for (size_t offset = 0; offset < stream.size() * 7 / 8; offset += stream.size() / 8) {
    auto found = std::make_unique<Descriptor>(probe);
    EXPECT_TRUE(found->Detect(stream.data() + offset, static_cast<uint32_t>(stream.size() - offset), false, false));
    probes.push_back(std::move(found));
  }
  return probes;
}

/// Of two seconds of noise.
template <class Descriptor>
Probes AudioProbes(const std::string& name, const std::string& arguments, const Descriptor& probe,
                   BitError error = {}) {
  return ProbesOf(name, "-f lavfi -i anoisesrc=d=2:c=pink " + arguments, probe, error);
}

Probes Ac3(const std::string& arguments, SPL_AC3::Variant variant = SPL_AC3::Variant::kAc3) {
  SPL_AC3::AC3StreamDescriptor probe;
  probe.variant = variant;
  return AudioProbes("probe.ac3", arguments + (variant == SPL_AC3::Variant::kEac3 ? " -c:a eac3" : " -c:a ac3"), probe);
}

Probes Mp2(const std::string& arguments, BitError error = {}) {
  return AudioProbes("probe.mp2", arguments + " -c:a mp2", SPL_AES::AESStreamDescriptor(), error);
}

/// Two seconds of a test picture in H.264.
Probes H264(const std::string& arguments) {
  return ProbesOf("probe.h264", "-f lavfi -i testsrc2=d=2:r=25 -c:v libx264 -preset ultrafast -g 5 " + arguments,
                  SPL_H264::H264StreamDescriptor());
}

// A stream that a PMT lists again goes on in the core's pin only if the pin would offer it the types that it offers,
// up to what a host does not tell streams by. Frames of one format whose rates and sizes of the moment differ are one
// stream, and so is video of one picture size at another frame rate or level; another codec, sampling rate, channel
// count or picture size is another, and so is any once the host has given the pin a type of its own.
TEST_F(Pins, ACorePinDescribesTheStreamsToWhichItWouldOfferItsTypes) {
  const Probes same_formats[] = {
      AudioProbes("probe.mp3", "-ar 44100 -ac 2 -c:a libmp3lame -q:a 2", SPL_AES::AESStreamDescriptor()),
      AudioProbes("probe.aac", "-ar 48000 -ac 2 -c:a aac", SPL_AAC::AACStreamDescriptor()), Ac3("-ar 44100 -ac 2")};
  for (const Probes& probes : same_formats) {
    DemuxerPinOutput& pin = CreateCorePin(L"Audio", std::nullopt, probes[0].get());
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_TRUE(pin.GetPinOutput()->Describes(probes[i].get())) << i;
  }

  const struct {
    const char* name;
    Probes before, after;
    bool same;
  } cases[] = {
      {"AC-3, then E-AC-3", Ac3("-ar 48000 -ac 2"), Ac3("-ar 48000 -ac 2", SPL_AC3::Variant::kEac3), false},
      {"48 kHz, then 44.1 kHz", Ac3("-ar 48000 -ac 2"), Ac3("-ar 44100 -ac 2"), false},
      {"stereo, then 5.1", Ac3("-ar 48000 -ac 2"), Ac3("-ar 48000 -ac 6"), false},
      {"MP2 in stereo, then in mono", Mp2("-ar 48000 -ac 2"), Mp2("-ar 48000 -ac 1"), false},
      {"H.264 at 176x144, then at 352x288", H264("-s 176x144"), H264("-s 352x288"), false},
      {"H.264 at 25 Hz, then at 50 Hz and another level", H264("-s 176x144"), H264("-s 176x144 -r 50 -level 4.1"),
       true},
      // A bit error in the first frame that the probe reads.
      {"MP2 whose ID bit says MPEG-2", Mp2("-ar 48000 -ac 1 -b:a 64k"), Mp2("-ar 48000 -ac 1 -b:a 64k", {1, 0x08}),
       true},
      {"MP2 in mono read as dual channel", Mp2("-ar 48000 -ac 1"), Mp2("-ar 48000 -ac 1", {3, 0x40}), true},
      {"MP2 in stereo read as joint stereo", Mp2("-ar 48000 -ac 2"), Mp2("-ar 48000 -ac 2", {3, 0x40}), true},
      {"MP2 whose private bit is set", Mp2("-ar 48000 -ac 2"), Mp2("-ar 48000 -ac 2", {2, 0x01}), true},
  };
  for (const auto& [name, before, after, same] : cases) {
    EXPECT_EQ(CreateCorePin(L"Pin", std::nullopt, before[0].get()).GetPinOutput()->Describes(after[0].get()), same)
        << name;
  }

  const Probes ac3 = Ac3("-ar 48000 -ac 2");
  DemuxerPinOutput& pin = CreateCorePin(L"Audio", std::nullopt, ac3[0].get());
  pin.media_types().ReplaceMediaTypes({MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3});
  EXPECT_FALSE(pin.GetPinOutput()->Describes(ac3[0].get()));
}

TEST_F(Pins, DeleteSettingsKeyRemovesEveryHostsKey) {
  filter.Reset();
  const auto exists = [] {
    return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Varnel\\Velunda\\Default", L"buffer depth", RRF_RT_ANY, nullptr,
                        nullptr, nullptr) == ERROR_SUCCESS;
  };
  EXPECT_TRUE(exists());
  DeleteSettingsKey();
  EXPECT_FALSE(exists());
  EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, kSettingsKey));
}

}  // namespace
}  // namespace DMX
