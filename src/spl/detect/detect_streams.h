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

#include "spl/detect/detect_private_ps.h"
#include "spl/detect/probe_budget.h"
#include "spl/frame/es_type.h"
#include "spl/frame/reference_time.h"
#include "spl/ts/pmt_descriptors.h"

namespace SPL {

class DetectStreams : public DetectionHooks, private ProbeBudget::Member {
 public:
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
  /// A believed stream whose first packet begins with a frame of its codec is described by that frame.
  void DescribeByFrame(ESType codec, const uint8_t* data, uint32_t size);
  /// Sets the detected type and calls its hook.
  void Settle(ESType type);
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
  /// Each frame probe's sync scan goes on from where the last one stopped: what lies before was refused, and a stream
  /// that no probe recognises costs each of them a bounded number of looks at each byte. In stored bytes.
  struct FrameScan {
    uint64_t resume = 0;
    uint64_t due = 0;  // before which the data have not grown enough to be worth another look
  };
  /// Of MPEG audio, ADTS, AC-3 or DTS; null for a probe that reads all unread data.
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
  uint64_t stored_bytes_ = 0;        // since the start
  uint64_t probed_bytes_ = 0;        // since the start
  uint64_t first_frame_at_ = 0;      // of the stored bytes, as the probe that settled found it
  FrameScan scans_[4] = {};          // as MPEG audio, ADTS, AC-3, DTS
  ESType carried_ = ESType::kNone;   // the other codec whose probe has accepted the data
  uint32_t next_arrival_probe_ = 0;  // unread bytes at which the next pass on arrival runs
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

}  // namespace SPL
