// Turns what detection has settled on into an output and the stream object that feeds it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "demux/streams/audio_streams.h"
#include "demux/streams/h264_stream.h"
#include "demux/streams/hevc_stream.h"
#include "demux/streams/mpeg_video_stream.h"
#include "demux/streams/output_name.h"
#include "spl/detect/common_stream_detector.h"

namespace DMX {

/// `Sys` is the container, `ES` its elementary stream, and `D` the unit stream over that.
template <class Sys, class ES, class D>
class DCommonStreamDetector final : public SPL::CommonStreamDetector<Sys, ES> {
 public:
  // The base class takes `owner` before `requested`, so the two change places on the way to it.
  DCommonStreamDetector(const StreamIdentifier& id, SPL::ESType requested, Sys* owner, IDataDispatcher& dispatcher)
      : SPL::CommonStreamDetector<Sys, ES>(id, owner, requested), dispatcher_(dispatcher) {}

  /// The hooks have made the stream, or do so in this last pass.
  bool CreateStream() override {
    // The base depends on the template's parameters, so its members are found only through
    // `this->`.
    this->Detect(true);
    // True even where no output came of it: `Create` returns silently when the identifier is taken
    // or the dispatcher gives no sink.
    return true;
  }

  // `Timed` yields `DStreamVES` only if that derives from `D`; over any other unit stream the
  // output is fed by a plain `D`.
  void OnDetectedVideo(const SPL_VES::VESStreamDetector& descriptor) override {
    Create<Timed<STREAMS::DStreamVES>>(L"Video", descriptor, Video(kMpegVideo));
  }
  void OnDetectedH264(const SPL_H264::H264StreamDescriptor& descriptor) override {
    Create<Timed<STREAMS::DStreamH264>>(L"H264", descriptor, Video(kH264));
  }
  void OnDetectedHEVC(const SPL_HEVC::HEVCDescriptor& descriptor) override {
    Create<Timed<STREAMS::DStreamHEVCPes>>(L"HEVC", descriptor, Video(kHevc));
  }
  // Uses `D` itself in every container, with no `Timed` choice.
  void OnDetectedMPEG4(const SPL_MPEG4::MPEG4StreamDescriptor& descriptor) override {
    Create<D>(L"MPEG4", descriptor, Video(kMpeg4Video));
  }
  void OnDetectedVC1(const SPL_VC1::VC1StreamDescriptor& descriptor) override {
    Create<D>(L"VC1", descriptor, Video(kVc1));
  }

  void OnDetectedAudio(const SPL_AES::AESStreamDescriptor& descriptor) override {
    Create<STREAMS::DStreamAES<D>>(L"Audio", descriptor, Audio(kMpegAudio));
  }
  // LATM differs only in the stream class that reads it: name and output type are the same, so a
  // sink can tell the two apart only by the descriptor.
  void OnDetectedAAC(const SPL_AAC::AACStreamDescriptor& descriptor) override {
    if (descriptor.is_latm) return Create<STREAMS::DStreamAACLATM<D>>(L"AAC", descriptor, Audio(kAac));
    Create<STREAMS::DStreamAAC<D>>(L"AAC", descriptor, Audio(kAac));
  }
  void OnDetectedAES3(const SPL_AES3::AES3StreamDescriptor& descriptor) override {
    Create<D>(L"AES3", descriptor, Audio(kAes3));
  }
  // The variant changes the name alone. E-AC-3 and TrueHD are announced as `kAc3` too, so a sink
  // that must treat them differently has to look at the name or the descriptor.
  void OnDetectedAC3(const SPL_AC3::AC3StreamDescriptor& descriptor) override {
    const wchar_t* word = descriptor.variant == SPL_AC3::Variant::kEac3 ? L"EAC3" : L"AC3";
    if (descriptor.variant == SPL_AC3::Variant::kTrueHd) word = L"TrueHD";
    Create<STREAMS::DStreamAC3<D>>(word, descriptor, Audio(kAc3));
  }
  // Takes the sub-stream's own `id` rather than the detector's, so that each sub-stream gets its
  // own output, and starts the data after the sub-stream header.
  void OnDetectedAC3SubStream(const SPL_AC3::AC3StreamDescriptor& descriptor, const StreamIdentifier& id) override {
    Create<STREAMS::DStreamAC3<D>>(L"AC3", descriptor, Audio(kAc3, SPL::kAudioSubStreamHeaderSize), id);
  }
  void OnDetectedDTS(const SPL_DTS::DTSStreamDescriptor& descriptor) override {
    OnDetectedDTSSubStream(descriptor, this->GetId());
  }
  void OnDetectedDTSSubStream(const SPL_DTS::DTSStreamDescriptor& descriptor, const StreamIdentifier& id) override {
    // The test is on the identifier because `OnDetectedDTS` comes through here as well: an
    // identifier of a transport stream, or one outside the DTS sub-stream range, has no such
    // header, and skipping one would cut into the frames.
    const uint32_t offset = !id.is_ts && IsDTSSubStreamId(id.sub_stream_id) ? SPL::kAudioSubStreamHeaderSize : 0;
    Create<STREAMS::DStreamAC3<D>>(descriptor.is_hd ? L"DTS HD" : L"DTS", descriptor, Audio(kNone, offset), id);
  }
  // Here the caller says how many bytes precede the samples; the sub-stream hook below uses a
  // fixed sum instead.
  void OnDetectedLPCM(const SPL_LPCM::LPCMStreamDescriptor& descriptor, uint32_t header_size) override {
    Create<STREAMS::DStreamLPCM<D>>(L"LPCM", descriptor, Audio(kLpcm, header_size));
  }
  void OnDetectedLPCMSubStream(const SPL_LPCM::LPCMStreamDescriptor& descriptor, const StreamIdentifier& id) override {
    constexpr uint32_t kOffset = SPL::kSubStreamIdSize + SPL_LPCM::LPCMHdr::kSize;
    Create<STREAMS::DStreamLPCM<D>>(L"LPCM", descriptor, Audio(kLpcm, kOffset), id);
  }

  void OnDetectedSubpicture(const SPL_SUBP::SUBPStreamDescriptor& descriptor, const StreamIdentifier& id) override {
    Create<D>(L"~Subpicture", descriptor, {.data_offset = SPL::kSubStreamIdSize}, id);
  }
  // The descriptor is a temporary that lives until `CreateData` returns, so a pointer to it is
  // good only during that call.
  void OnDetectedSubtitle() override { CreateData(L"~Subtitle", WithPMTLoop(Kind::kDvbSubtitle), kDvbSubtitle); }
  void OnDetectedTeletext() override { CreateData(L"~Teletext", WithPMTLoop(Kind::kTeletext), kTeletext); }
  void OnDetectedPrivate() override { CreateData(L"Private", Simple(Kind::kPrivateData), kNone); }
  void OnDetectedPGS() override { CreateData(L"~PGS", Simple(Kind::kPgs), kNone); }
  void OnDetectedSpliceInfo() override { CreateData(L"~SpliceInfo", {}, kSpliceInfo); }
  void OnDetectedAIT() override { CreateData(L"~AIT", {}, kAit); }
  void OnDetectedDSMCC() override { CreateData(L"~DSM-CC", {}, kDsmcc); }

 private:
  using enum OutputType;
  using Kind = SPL::SimpleStreamKind;
  using Simple = SPL::StreamDescriptorSimple;
  /// Only PES packets carry a running time to the sink, so elsewhere the video is not scanned for one.
  template <class Stream>
  using Timed = std::conditional_t<std::is_base_of_v<D, Stream>, Stream, D>;

  static DispatcherInfo Video(OutputType type) { return {0, StreamCategory::kVideo, type}; }
  static DispatcherInfo Audio(OutputType type, uint32_t offset = 0) { return {offset, StreamCategory::kAudio, type}; }

  // Puts the PMT's raw descriptor loop into the descriptor, so that the sink sees what the PMT
  // says of the stream.
  Simple WithPMTLoop(Kind kind) const {
    Simple descriptor(kind);
    const auto& loop = this->GetPMTDescriptors().raw_loop;
    descriptor.SetData(loop.data(), static_cast<uint32_t>(loop.size()));
    return descriptor;
  }

  // Offset and category keep their defaults; only the output type is set.
  void CreateData(const wchar_t* word, const SPL::BaseStreamDescriptor& descriptor, OutputType type) {
    Create<D>(word, descriptor, {.stream_type = type});
  }

  template <class Stream>
  void Create(const wchar_t* word, const auto& descriptor, const DispatcherInfo& info) {
    // For a stream that is the detector's own, not a sub-stream of it.
    Create<Stream>(word, descriptor, info, this->GetId());
  }

  template <class Stream>
  void Create(const wchar_t* word, const auto& descriptor, const DispatcherInfo& info, const StreamIdentifier& id) {
    Sys& owner = *this->GetContainer();
    // Only one stream gets an identifier's packets, so a second output would stay empty.
    if (owner.GetStreams().contains(id)) return;
    // A copy, since `info` is const: the language is known only here, from the PMT's descriptors.
    DispatcherInfo described = info;
    described.language = this->GetPMTDescriptors().Language();
    const std::wstring name = MakeOutputName(word, id);
    // Without a sink no stream is made, and the packets are not handed over.
    if (IDataDispatcherCallback* sink = dispatcher_.CreateOutputStream(name.c_str(), id, &descriptor, described)) {
      // The stream gets the same offset that the sink was told in `described`. It joins the
      // container before the packets gathered so far are handed to it.
      Stream* const stream = SPL::AllocateRegistered<Stream>(id, &descriptor, *sink, info.data_offset);
      owner.AddDetectedStream(stream);
      this->HandOverPacketsTo(*stream);
    }
  }

  // Held by reference: it must outlive the detector.
  IDataDispatcher& dispatcher_;
};

}  // namespace DMX
