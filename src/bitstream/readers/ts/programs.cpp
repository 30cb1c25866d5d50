// What follows from a PMT: the PIDs' kinds and formats, and the parsers and readers attached to them.
#include <algorithm>

#include "bitstream/readers/reader_registry.h"
#include "bitstream/readers/ts/nested_format.h"
#include "bitstream/readers/ts/scoped_value.h"
#include "bitstream/readers/ts/stream_classes.h"
#include "bitstream/readers/ts/ts_stream_reader.h"

namespace bitstream::stream_reader::ts {
namespace {

using Element = ProgramMapSection::Element;

// Returns a reference, so that CountProgram and DropPmt can move the count either way.
uint64_t& ProgramCounter(ProgramSpecificInformation& psi, MediaClass media) {
  if (media == MediaClass::kVideo) return psi.video_program_count;
  return media == MediaClass::kAudio ? psi.audio_program_count : psi.other_program_count;
}

void PassTeletextDescriptors(const Element& element, Parser& parser) {
  std::vector<uint8_t> bytes;
  for (const auto& descriptor : element.descriptors) {
    // A descriptor that fails to serialize is passed over. The buffer is local, so the pointer
    // handed to the parser does not outlast this function.
    if (PrivateDataFormat(*descriptor) == FORMAT_DVB_TTX && SerializeToBytes(*descriptor, bytes, false) == kOk) {
      parser.SetParamPair(SR_PARAM_CODEC_CONFIG, ToParam(bytes.data()), bytes.size());
    }
  }
}

}  // namespace

void TsStreamReader::AnalyzePmt(ProgramMapSection& pmt) {
  ClassifyElements(pmt, psi_.pat.current);
  for (const Element& element : pmt.elements) {
    TsPidState& state = pids_[element.elementary_PID];
    state.pcr_pid = pmt.PCR_PID;
    state.kind = element.payload_kind;
    state.programs.insert(pmt.program_number);
    state.stream_type = element.stream_type;
    // While the forced format is in use, a PMT that names another one does not cause a new offer.
    const bool forced = state.forced_format != 0 && state.format == state.forced_format;
    if (!forced && state.format != element.format) OfferStream(element);
  }
  CountProgram(pmt.program_number);
}

void TsStreamReader::CountProgram(uint16_t program_number) {
  // at() throws unless the programme has a table, so its section must be filed before this is
  // called.
  const PsiTableVersion& current = psi_.pmt.at({program_number}).current;
  if (!current.version_number) return;
  const auto [counted, is_new] = program_classes_.try_emplace(program_number);
  // A programme counted before first leaves its old class: one that turns from audio to video
  // lowers the audio count by one and raises the video count by one.
  if (!is_new) --ProgramCounter(psi_, counted->second);
  counted->second = ClassOfProgram(current);
  ++ProgramCounter(psi_, counted->second);
}

// The budget calls this for each programme it no longer keeps. The PIDs lose the programme number
// but keep their kind, format and attached parser or reader.
void TsStreamReader::DropPmt(uint16_t program_number) {
  const auto table = psi_.pmt.find({program_number});
  if (table == psi_.pmt.end()) return;
  for (const PsiTableVersion* version : {&table->second.current, &table->second.next}) {
    for (const auto* pmt : version->All<ProgramMapSection>()) {
      pids_[pmt->PID].programs.erase(program_number);
      for (const Element& element : pmt->elements) pids_[element.elementary_PID].programs.erase(program_number);
    }
  }
  // The table goes only now, because the loop above reads the sections it holds.
  psi_.pmt.erase(table);
  if (const auto counted = program_classes_.find(program_number); counted != program_classes_.end()) {
    --ProgramCounter(psi_, counted->second);
    program_classes_.erase(counted);
  }
}

void TsStreamReader::OfferStream(const Element& element) {
  TsPidState& state = pids_[element.elementary_PID];
  // Set before the event, so that the client finds the format in place and can replace it. Attach
  // then reads it back from the state.
  state.format = element.format;
  const ScopedValue current(current_pid_, element.elementary_PID);
  if (Raise(SR_EVENT_TS_PMT_STREAM) == SR_RESULT_ATTACH_STREAM) Attach(state, element);
}

void TsStreamReader::Attach(TsPidState& state, const Element& element) {
  const uint16_t pid = element.elementary_PID;
  const MediaFormat format = *state.format;  // The client may have replaced the element's.
  // The old parser or reader must still exist here, since the event hands it to the client as the
  // delegate. The lines below destroy it.
  NotifyStreamAttach(state, pid, SR_EVENT_STREAM_DETACHED);
  state.nested.reset();
  state.parser = CreatePrivateDataParser(format, this, {.no_time = no_time()});
  // A nested reader is looked up only when no private-data parser takes the format, which keeps at
  // most one of the two attached.
  if (const StreamReaderApi* api = state.parser ? nullptr : GetStreamReaderApi(format)) {
    state.nested.reset(api->Create(OnNestedReaderEvent, this, no_time()));
  }

  Params* attached = state.Attached();
  if (!attached) return;
  // All settings go in before the attached event, so the client meets an object that already knows
  // its PID and the index setting.
  attached->SetParamI32(SR_PARAM_PID, pid);
  attached->SetParamI32(SR_PARAM_INDEX_ENABLE, index_.enabled);
  client_.PassOn(*attached);
  if (state.parser && format == FORMAT_DVB_TTX) PassTeletextDescriptors(element, *state.parser);
  NotifyStreamAttach(state, pid, SR_EVENT_STREAM_ATTACHED);
}

int32_t TsStreamReader::NotifyStreamAttach(TsPidState& state, uint16_t pid, uint32_t event) {
  if (!state.Attached()) return 0;
  const ScopedValue current(current_pid_, pid);
  // Names the object concerned for the length of the event; the former delegate returns on
  // leaving, so events may nest.
  const ScopedValue delegate(delegate_, {state.parser.get(), state.nested.get()});
  const int32_t answer = Raise(event);
  if (event == SR_EVENT_STREAM_ATTACHED) {
    attached_pids_.push_back(pid);
    if (state.nested) index_.AddStream(pid, *state.nested);
  } else {
    std::erase(attached_pids_, pid);
    // The index lets go of the stream while the nested reader is still alive, as Attach resets it
    // only after this call.
    index_.RemoveStream(pid);
  }
  return answer;
}

int32_t TsStreamReader::OnEvent(Parser* parser, uint32_t event, uint32_t value) {
  const ScopedValue delegate(delegate_, {.parser = parser, .value = value});
  return Raise(event);
}

// `user` is the transport-stream reader that Attach gave to Create. The client's answer is not
// handed back: the nested reader gets 0 in every case.
int32_t TsStreamReader::OnNestedReaderEvent(void* user, const StreamReaderApi*, StreamReader* nested, uint32_t event) {
  auto& reader = *static_cast<TsStreamReader*>(user);
  const ScopedValue delegate(reader.delegate_, {.nested = nested});
  // Done before the event goes on, so that a client that looks at the PMTs in its handler sees the
  // new description.
  if (event == SR_EVENT_FORMAT_CHANGED) reader.CopyFormatToPmts(*nested);
  reader.Raise(event);
  return 0;
}

void TsStreamReader::CopyFormatToPmts(StreamReader& nested) {
  // 8,192 is one above the highest PID, so if the nested reader does not supply one, the check
  // below ends the call.
  uint32_t pid = kPidCount;
  MediaFormat format = 0;
  nested.GetParamI32(SR_PARAM_PID, pid);
  nested.GetParamI32(SR_PARAM_FORMAT, format);
  if (pid >= kPidCount) return;

  // Several programmes may share a PID, and each has an element of its own to update. Those
  // without a current PMT, or whose PMT no longer names the PID, are passed over.
  for (const uint16_t program_number : pids_[pid].programs) {
    const auto program = psi_.pmt.find({program_number});
    auto* pmt = program == psi_.pmt.end() ? nullptr : program->second.current.Get<ProgramMapSection>(0);
    if (!pmt) continue;
    const auto element = std::ranges::find(pmt->elements, pid, &Element::elementary_PID);
    if (element == pmt->elements.end()) continue;
    if (IsPictureFormat(format)) DescribeVideo(nested, element->video_info);
    if (IsAudioFormat(format)) element->audio_info = DescribeAudio(nested, format);
  }
}

}  // namespace bitstream::stream_reader::ts
