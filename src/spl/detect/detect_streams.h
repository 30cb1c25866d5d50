// Settles the codec of one elementary stream, by running over its payload the probes that fit the requested type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "spl/detect/audio_frames.h"
#include "spl/detect/detect_private_ps.h"
#include "spl/detect/probe_budget.h"
#include "spl/frame/es_type.h"
#include "spl/frame/reference_time.h"
#include "spl/ts/pmt_descriptors.h"

namespace SPL {

/// What a probe of the probe buffer is given besides the data.
struct ProbeFlags {
  bool final_pass = false;
  bool every_frame = false;  ///< nothing may lie between the frames
  bool at_end = false;       ///< no more data will come, and one whole frame will do
};

class DetectStreams : public DetectionHooks, private ProbeBudget::Member {
 public:
  struct Codec;
  /// Every codec that detection settles on, one row each.
  static const Codec kCodecs[];
  /// The row of `type` in `kCodecs`, or null for a kind that is no codec of its own (data, private streams, a family).
  static constexpr const Codec* RowOf(ESType type);
  DetectStreams(const StreamIdentifier& id, ESType requested) : stream_id_(id), requested_(requested) {}
  DetectStreams(const DetectStreams&) = delete;
  DetectStreams& operator=(const DetectStreams&) = delete;
  ~DetectStreams() override;

  static constexpr bool IsDirectType(ESType type) { return SPL::IsDirectType(type); }

  /// One chunk of payload. `unit_start`: it begins a packet's payload; `pts` is then that packet's, in 100 ns.
  void AddData(const uint8_t* data, uint32_t size, bool unit_start, int64_t pts = kNoTime);
  /// One detection pass; true if the stream and all its sub-streams are settled. In the final pass a probe may make
  /// do with less.
  virtual bool Detect(bool final_pass);

  /// Has the requested type believed without its probe. Unsignalled video is still probed.
  void SetAcceptSignalledType(bool accept) { accept_signalled_type_ = accept; }
  /// For a stream met after its container's start-up, which no pass over all detectors follows: the data are then
  /// probed as they come, each time they have grown by a step that keeps the cost linear in them.
  void ProbeOnArrival() { probes_on_arrival_ = true; }
  /// No more data will come: from now on an audio stream settles on what it has, if that is one whole frame and all
  /// its frames agree.
  void EndInput() { input_ended_ = true; }
  /// The stream and all its sub-streams have settled; no more data are probed.
  bool IsSettled() const;
  /// Gives back the probe buffer of a settled stream.
  void ReleaseProbeData();
  /// What the probe buffer holds beyond its first few KiB counts against `budget`, which the stream shares with the
  /// others of its container. A stream that holds most when they hold more gives up what it has, and probes what comes
  /// next.
  void SetProbeBudget(std::shared_ptr<ProbeBudget> budget) { probe_budget_ = std::move(budget); }
  /// For a stream met after start-up, whose probe buffer `holder` counts with other memory of its own against
  /// `budget`: each allocation of the buffer is claimed in the holder's name before it is made, and one that the
  /// budget refuses is not made. The holder accounts for the buffer otherwise.
  void SetProbeBudget(std::shared_ptr<ProbeBudget> budget, ProbeBudget::Member& holder) {
    probe_budget_ = std::move(budget);
    holder_ = &holder;
  }
  /// The bytes of payload that have gone into the probe buffer since the start, and those of them that it has let
  /// go, which no probe looks at again.
  uint64_t GetStoredBytes() const { return stored_bytes_; }
  uint64_t GetReleasedBytes() const { return StoredPositionBefore(stored_bytes_, buffer_.GetDataSize(), false); }
  /// Once settled by a probe of audio frames: the bytes before the first frame of the run that it accepted. Else those
  /// let go.
  uint64_t GetBytesBeforeFirstFrame() const { return std::max(first_frame_at_, GetReleasedBytes()); }
  /// The bytes that the probes have been given to look at, summed over all of them: the work of detection.
  uint64_t GetProbedBytes() const { return probed_bytes_; }
  /// The memory of the probe buffers, the sub-streams' included.
  size_t GetHeldBytes() const;
  /// Whether the last pass found the parameter sets of a video stream that is not settled yet: an SPS and a PPS, or a
  /// sequence header, which a picture has still to follow.
  bool IsAtRandomAccessPoint() const override;
  void SetPMTDescriptors(const SPL_TS::TSTablePMTDescriptors& descriptors) { pmt_descriptors_ = descriptors; }
  const SPL_TS::TSTablePMTDescriptors& GetPMTDescriptors() const { return pmt_descriptors_; }

  ESType GetRequestedType() const { return requested_; }
  ESType GetDetectedType() const { return detected_; }
  const std::map<uint8_t, DetectPrivatePS>& GetSubStreams() const { return sub_streams_; }

 protected:
  /// The descriptor for the stream that takes this detector's place: of a codec that gets a parser, or of teletext
  /// with a known language. Else null.
  const BaseStreamDescriptor* DescribeDetectedStream();

 private:
  static constexpr uint8_t kNoSubStream = 0xFF;

  /// What the first packet of an audio stream has shown of the codec that is signalled for it.
  enum class Signal : uint8_t { kUnseen, kBelieved, kContradicted };

  /// With the accept flag, an audio stream is believed once its first packet does not begin with a frame of another
  /// codec: mislabelled streams are common, and the look costs one header.
  bool BelievesSignalledType(bool final_pass = false) const;
  void LookAtFirstPacket(const uint8_t* data, uint32_t size);
  /// Sets the detected type and calls its hook.
  void Settle(ESType type);
  void AnnounceAc3();
  void AnnounceDts(bool is_hd);
  void AnnounceLpcm(bool is_hdmv);
  bool ProbeDts(const uint8_t* data, uint32_t size, const ProbeFlags& flags);
  void ProbeChunk(const uint8_t* data, uint32_t size, bool timed_unit_start);
  void Store(const uint8_t* data, uint32_t size);
  /// False if the budget has no room for it, which may have had this stream, or its holder, give up.
  bool GrowProbeBuffer(uint32_t capacity);
  /// A new block of `size` bytes for the probe buffer; false if the holder's budget has refused it.
  bool ClaimForHolder(size_t size);
  /// Tells the budget what the probe buffer holds now.
  void AccountProbeBuffer();
  uint64_t GetAwaitedBytes() const override { return stored_bytes_; }
  /// A stream signalled as H.264 that has shown its parameter sets waits for the picture behind the first one, of
  /// which the probe reads only the slice headers: the rest of each slice goes, as the stream's holder keeps it for
  /// the stream. True if anything went.
  bool ShortenPicture();
  /// The stored position (see `GetStoredBytes`) that lies `kept` bytes of the buffer before the stored position `end`,
  /// passing over the gaps that shortened pictures have left between them. `before_adjoining_gap`: where a gap ends
  /// right there, its start.
  uint64_t StoredPositionBefore(uint64_t end, uint64_t kept, bool before_adjoining_gap) const;
  /// Drops the probe data unprobed.
  void GiveUp() override;
  bool UsesProbeBuffer() const;
  /// Whether the data have grown enough since the last pass made on arrival.
  bool IsArrivalProbeDue(bool unit_start) const;

  void DetectStep(bool final_pass);
  /// Settles on the first of the types whose probe succeeds, then drops the bytes that none needs to see again.
  void ProbeFor(std::initializer_list<ESType> candidates, bool final_pass);
  /// `every_frame`: nothing may lie between the frames.
  bool Probe(ESType type, bool final_pass, bool every_frame = false);
  bool Probe(ESType type, const uint8_t* data, uint32_t size, bool final_pass, bool every_frame);
  /// When the signalled codec's probe refuses the data, another codec of the same kind may take them. True if their
  /// probes have run in this pass.
  bool ProbeCarriedCodec(bool final_pass);
  /// Also by the probe ends of the codecs of the same kind, with `carried_probed`.
  void Trim(std::initializer_list<ESType> candidates, bool carried_probed = false);
  const BaseStreamDescriptor* DescriptorOf(ESType type) const;
  template <auto member>
  static const BaseStreamDescriptor* MemberOf(const DetectStreams& detector) {
    return &(detector.*member);
  }
  /// Each frame probe's sync scan goes on from where the last one stopped: what lies before was refused, and a stream
  /// that no probe recognises costs each of them a bounded number of looks at each byte. In stored bytes.
  struct FrameScan {
    uint64_t resume = 0;
    uint64_t due = 0;  // before which the data have not grown enough to be worth another look
  };
  /// Of a codec with a frame scan; null for a probe that reads all unread data.
  FrameScan* ScanOf(ESType type);
  /// The first unread byte that the frame probe of `type` has still to look at; for another, the first unread byte.
  const uint8_t* StillToProbe(ESType type);

  void AddSubStreamData(const uint8_t* data, uint32_t size, bool unit_start);
  DetectPrivatePS* FindOrAddSubStream(uint8_t id, bool unit_start);
  bool DetectSubStreams();

  bool accept_signalled_type_ = false;
  Signal signal_ = Signal::kUnseen;
  StreamIdentifier stream_id_;
  BufferSequential buffer_;  // allocated by the first chunk that is stored
  std::shared_ptr<ProbeBudget> probe_budget_;
  ProbeBudget::Member* holder_ = nullptr;  // in whose name the probe buffer counts against the budget, if not its own
  bool has_new_data_ = false;              // since the last pass
  bool probes_on_arrival_ = false;
  bool input_ended_ = false;
  uint64_t stored_bytes_ = 0;    // since the start
  uint64_t probed_bytes_ = 0;    // since the start
  uint64_t first_frame_at_ = 0;  // of the stored bytes, as the probe that settled found it
  static constexpr size_t kMostCodecs = 16;
  FrameScan scans_[kMostCodecs] = {};  // by the row of `kCodecs` whose scan it is
  ESType carried_ = ESType::kNone;     // the other codec whose probe has accepted the data
  uint32_t next_arrival_probe_ = 0;    // unread bytes at which the next pass on arrival runs
  ESType detected_ = ESType::kNone;
  ESType requested_;

  using Gap = std::pair<uint64_t, uint64_t>;  // stored position and bytes taken out of a slice there
  std::vector<Gap> gaps_;                     // in order; those wholly before the unread bytes are dropped in time

  SPL_VES::VESStreamDetector mpeg_video_;
  SPL_AES::AESStreamDescriptor mpeg_audio_;
  SPL_AAC::AACStreamDescriptor aac_;
  SPL_AC3::AC3StreamDescriptor ac3_;
  SPL_DTS::DTSStreamDescriptor dts_;
  SPL_H264::H264StreamDescriptor h264_;
  SPL_MPEG4::MPEG4StreamDescriptor mpeg4_video_;
  SPL_SUBP::SUBPStreamDescriptor subpicture_;
  SPL_AES3::AES3StreamDescriptor aes3_;
  SPL_VC1::VC1StreamDescriptor vc1_;
  SPL_LPCM::LPCMStreamDescriptor lpcm_;
  SPL_HEVC::HEVCDescriptor hevc_;

  uint8_t current_sub_stream_ = kNoSubStream;
  std::map<uint8_t, DetectPrivatePS> sub_streams_;
  SPL_TS::TSTablePMTDescriptors pmt_descriptors_;
};

/// Which codecs a stream may carry in place of the one that is signalled for it: streams are mislabelled, ADTS under
/// stream_type 0x04, MPEG audio under 0x0F.
enum class CodecFamily : uint8_t { kNone, kAudio, kVideo };

/// One codec that detection settles on: how it is probed, where the probe keeps what it found, and what is told of it.
struct DetectStreams::Codec {
  ESType type;
  /// A stream signalled as this codec may carry another of the family, and this one may be found in a stream signalled
  /// as another where `carried` is set, whose probes run in the order of the rows.
  CodecFamily family = CodecFamily::kNone;
  bool carried = false;
  /// The frames that multiplexers begin each of its PES packets with, or `Framed::kNone`.
  Framed framed = Framed::kNone;
  /// Its probe end may be trusted: the bytes before it are let go after a pass that has not settled.
  bool trims = false;
  /// The codec whose frame scan its probe goes on from, or `kNone` for a probe that reads all unread data each time.
  ESType frame_scan = ESType::kNone;
  /// Of the probe buffer's unread data; null for a codec that is told by each chunk alone.
  bool (*probe)(DetectStreams&, const uint8_t* data, uint32_t size, const ProbeFlags&) = nullptr;
  /// Of each chunk as it comes, before it is stored; then the stream keeps no probe buffer. `timed_starts`: only of the
  /// chunks that begin a packet with a PTS.
  bool (*chunk_probe)(DetectStreams&, const uint8_t* data, uint32_t size) = nullptr;
  bool timed_starts = false;
  /// Where its probe keeps what it found, which is handed to the stream that replaces the detector; null for none.
  const BaseStreamDescriptor* (*descriptor)(const DetectStreams&) = nullptr;
  /// Describes a believed stream by the frame that begins its first packet.
  void (*describe_by_frame)(DetectStreams&, const uint8_t* data, uint32_t size) = nullptr;
  /// Sets what the descriptor says of the detected stream and calls its hook.
  void (*announce)(DetectStreams&) = nullptr;
};

/// One row for each codec; the order of the rows of a family is the order in which their probes look for a carried
/// codec.
inline constexpr DetectStreams::Codec DetectStreams::kCodecs[] = {
    {.type = ESType::kMpegAudio,
     .family = CodecFamily::kAudio,
     .carried = true,
     .framed = Framed::kMpegAudio,
     .trims = true,
     .frame_scan = ESType::kMpegAudio,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags& flags) { return d.mpeg_audio_.Detect(data, size, flags.every_frame, flags.at_end); },
     .descriptor = MemberOf<&DetectStreams::mpeg_audio_>,
     .describe_by_frame = [](DetectStreams& d, const uint8_t* data,
                             uint32_t size) { d.mpeg_audio_.SetValid(d.mpeg_audio_.header.Parse(data, size)); },
     .announce = [](DetectStreams& d) { d.OnDetectedAudio(d.mpeg_audio_); }},
    {.type = ESType::kAacAdts,
     .family = CodecFamily::kAudio,
     .carried = true,
     .framed = Framed::kAacAdts,
     .trims = true,
     .frame_scan = ESType::kAacAdts,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags& flags) { return d.aac_.Detect(data, size, true, flags.at_end); },
     .descriptor = MemberOf<&DetectStreams::aac_>,
     .describe_by_frame =
         [](DetectStreams& d, const uint8_t* data, uint32_t size) {
           // The whole frame, or what the packet has of it: a program_config_element follows the header.
           if (d.aac_.SetValid(d.aac_.header.Parse(data, size))) {
             d.aac_.SetData(data, std::min<uint32_t>(size, d.aac_.header.aac_frame_length));
           }
         },
     .announce = [](DetectStreams& d) { d.OnDetectedAAC(d.aac_); }},
    {.type = ESType::kAc3,
     .family = CodecFamily::kAudio,
     .carried = true,
     .framed = Framed::kAc3OrEac3,
     .frame_scan = ESType::kAc3,
     .probe =
         [](DetectStreams& d, const uint8_t* data, uint32_t size, const ProbeFlags& flags) {
           return d.ac3_.Detect(data, size, /*strict=*/flags.every_frame || d.requested_ == ESType::kPrivateStream1,
                                flags.at_end);
         },
     .descriptor = MemberOf<&DetectStreams::ac3_>,
     .describe_by_frame = [](DetectStreams& d, const uint8_t* data,
                             uint32_t size) { d.ac3_.SetValid(d.ac3_.header.Parse(data, size)); },
     .announce = [](DetectStreams& d) { d.AnnounceAc3(); }},
    {.type = ESType::kDts,
     .family = CodecFamily::kAudio,
     .carried = true,
     .framed = Framed::kDts,
     .frame_scan = ESType::kDts,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags& flags) { return d.ProbeDts(data, size, flags); },
     .descriptor = MemberOf<&DetectStreams::dts_>,
     .describe_by_frame = [](DetectStreams& d, const uint8_t* data,
                             uint32_t size) { d.dts_.SetValid(d.dts_.header.Parse(data, size)); },
     .announce = [](DetectStreams& d) { d.AnnounceDts(false); }},
    // Told from DTS by the sync word of an extension substream; its frames are looked for as DTS's.
    {.type = ESType::kDtsHd,
     .family = CodecFamily::kAudio,
     .frame_scan = ESType::kDts,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags& flags) { return d.ProbeDts(data, size, flags); },
     .descriptor = MemberOf<&DetectStreams::dts_>,
     .announce = [](DetectStreams& d) { d.AnnounceDts(true); }},
    // Detected as the AC-3 family, whose descriptor it shares.
    {.type = ESType::kTrueHd,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags& flags) { return d.ac3_.DetectTrueHd(data, size, flags.at_end); },
     .descriptor = MemberOf<&DetectStreams::ac3_>,
     .announce =
         [](DetectStreams& d) {
           d.detected_ = ESType::kAc3;
           d.AnnounceAc3();
         }},
    {.type = ESType::kAacLatm,
     .chunk_probe = [](DetectStreams& d, const uint8_t* data, uint32_t size) { return d.aac_.DetectLATM(data, size); },
     .announce = [](DetectStreams& d) { d.OnDetectedAAC(d.aac_); }},
    {.type = ESType::kAes3,
     .chunk_probe =
         [](DetectStreams& d, const uint8_t* data, uint32_t size) {
           d.aes3_.Detect(data, size, true);
           return d.aes3_.SetValid(d.aes3_.IsDetected());
         },
     .timed_starts = true,
     .descriptor = MemberOf<&DetectStreams::aes3_>,
     .announce = [](DetectStreams& d) { d.OnDetectedAES3(d.aes3_); }},
    {.type = ESType::kLpcmHdmv,
     .chunk_probe = [](DetectStreams& d, const uint8_t* data,
                       uint32_t size) { return d.lpcm_.hdmv_header.Parse(data, size); },
     .timed_starts = true,
     .descriptor = MemberOf<&DetectStreams::lpcm_>,
     .announce = [](DetectStreams& d) { d.AnnounceLpcm(true); }},
    // Also probed in the probe buffer, behind a lossless stream that may not be one.
    {.type = ESType::kLpcmDvd,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags&) { return d.lpcm_.dvd_header.Parse(data, size); },
     .chunk_probe = [](DetectStreams& d, const uint8_t* data,
                       uint32_t size) { return d.lpcm_.dvd_header.Parse(data, size); },
     .timed_starts = true,
     .descriptor = MemberOf<&DetectStreams::lpcm_>,
     .announce = [](DetectStreams& d) { d.AnnounceLpcm(false); }},
    {.type = ESType::kMpegVideo,
     .family = CodecFamily::kVideo,
     .carried = true,
     .trims = true,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags&) { return d.mpeg_video_.Detect(data, size, false); },
     .descriptor = MemberOf<&DetectStreams::mpeg_video_>,
     .announce = [](DetectStreams& d) { d.OnDetectedVideo(d.mpeg_video_); }},
    {.type = ESType::kH264,
     .family = CodecFamily::kVideo,
     .carried = true,
     .trims = true,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags& flags) { return d.h264_.Detect(data, size, flags.final_pass, true); },
     .descriptor = MemberOf<&DetectStreams::h264_>,
     .announce = [](DetectStreams& d) { d.OnDetectedH264(d.h264_); }},
    {.type = ESType::kHevc,
     .family = CodecFamily::kVideo,
     .carried = true,
     .trims = true,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags&) { return d.hevc_.Detect(data, size); },
     .descriptor = MemberOf<&DetectStreams::hevc_>,
     .announce = [](DetectStreams& d) { d.OnDetectedHEVC(d.hevc_); }},
    {.type = ESType::kMpeg4Video,
     .family = CodecFamily::kVideo,
     .trims = true,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags&) { return d.mpeg4_video_.Detect(data, size, true); },
     .descriptor = MemberOf<&DetectStreams::mpeg4_video_>,
     .announce = [](DetectStreams& d) { d.OnDetectedMPEG4(d.mpeg4_video_); }},
    {.type = ESType::kVc1,
     .family = CodecFamily::kVideo,
     .trims = true,
     .probe = [](DetectStreams& d, const uint8_t* data, uint32_t size,
                 const ProbeFlags&) { return d.vc1_.Detect(data, size); },
     .descriptor = MemberOf<&DetectStreams::vc1_>,
     .announce = [](DetectStreams& d) { d.OnDetectedVC1(d.vc1_); }},
};

constexpr const DetectStreams::Codec* DetectStreams::RowOf(ESType type) {
  for (const Codec& row : kCodecs) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

}  // namespace SPL
