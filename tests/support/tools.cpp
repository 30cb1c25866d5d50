/*
 * Runs ffmpeg, ffprobe and tshark through shell scripts and turns what they print into records for
 * tests. Ffmpeg and Shell both rest on Make, which files a result under a hash of its command and
 * runs the command only when no such file exists. Ffprobe, Tshark and TraceHeaders take their text
 * from Shell and parse it line by line. Results are made under scratch names and then renamed, so
 * another process does not find one half written.
 */
#include "support/tools.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/text.h"
#include "support/run_script.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// Going through char8_t makes the path read as UTF-8; on Windows a narrow string would be taken in
// the system code page.
fs::path NativePath(const std::string& path) { return std::u8string(path.begin(), path.end()); }

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void WriteFile(const std::string& path, ByteSpan bytes) {
  std::ofstream(NativePath(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

/// A path in the cache that depends on everything that the file is made from.
std::string CachePath(const std::string& folder, const std::string& name, ByteSpan recipe) {
  uint64_t hash = 0xCBF29CE484222325;  // FNV-1a
  for (const uint8_t byte : recipe) hash = (hash ^ byte) * 0x100000001B3;
  const std::string parent = VELUNDA_FIXTURE_DIR "/" + folder;
  fs::create_directories(NativePath(parent));
  return platform::Format("%s/%016llx-%s", parent.c_str(), static_cast<unsigned long long>(hash), name.c_str());
}

/// Tests run side by side, so a file is made under a name of its own and then moved into place.
std::string ScratchPath(const std::string& name) {
  std::random_device random;
  return CachePath("scratch", name, Ascii(platform::Format("%u %u", random(), random())));
}

/// The cached file that `command` makes when a path is appended to it.
std::string Make(const std::string& folder, const std::string& name, const std::string& command) {
  // The key covers the command's text, not the contents of the files it reads. Paths from Store
  // and Ffmpeg hold a hash themselves, so a new input there changes the command as well.
  const std::string path = CachePath(folder, name, Ascii(command));
  if (fs::exists(NativePath(path))) return path;

  const std::string made = ScratchPath(name);
  const std::string script = made + ".sh", errors = made + ".errors", done = made + ".done";
  // The mv stands behind &&, so a failed command leaves nothing at `path`. The marker `done` is
  // written on a line of its own, after a failure too. With /dev/null as input, a tool that reads
  // it meets the end at once.
  WriteFile(script, Ascii("{ " + command + " " + Quote(made) + " && mv " + Quote(made) + " " + Quote(path) +
                          "; } </dev/null >" + Quote(errors) + " 2>&1\n: >" + Quote(done) + "\n"));
  RunScript(script, done);
  const std::string message = ReadText(errors);
  // After a successful mv `made` is already gone, and fs::remove just returns false for it.
  // `errors` goes here too, so it is read before.
  for (const std::string& file : {made, script, errors, done}) fs::remove(NativePath(file));
  if (!fs::exists(NativePath(path))) throw std::runtime_error(command + "\n" + message);
  return path;
}

}  // namespace

Bytes ReadFile(const std::string& path) {
  Bytes bytes(fs::file_size(NativePath(path)));
  std::ifstream(NativePath(path), std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  return bytes;
}

std::string Store(const std::string& name, ByteSpan bytes) {
  const std::string path = CachePath("media", name, bytes);
  if (!fs::exists(NativePath(path))) {
    const std::string made = ScratchPath(name);
    WriteFile(made, bytes);
    // The hash covers the bytes, so a file that another process put here first holds the same
    // content, and a failed rename is let pass.
    std::error_code already_there;
    fs::rename(NativePath(made), NativePath(path), already_there);
  }
  return path;
}

std::string Quote(const std::string& text) {
  std::string word = "'";
  // Single quotes allow no escape inside them, so a quote closes the word, adds an escaped one and
  // opens it again: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string Shell(const std::string& command) {
  // Make appends a path to the command, so the trailing > makes that path the target of the
  // output. The parentheses let it cover a whole pipeline.
  return ReadText(Make("readings", "output.txt", "(" + command + ") >"));
}

std::string Ffmpeg(const std::string& name, const std::string& arguments) {
  return Make("media", name, "ffmpeg -v error -nostdin -y " + arguments);
}

Bytes StreamBytes(const std::string& path, const std::string& stream) {
  return ReadFile(Ffmpeg("stream.bin", "-i " + Quote(path) + " -map 0:" + stream + " -c copy -copyinkf -f data"));
}

bool Record::Has(const std::string& name) const { return fields.contains(name); }

const std::string& Record::Text(const std::string& name) const {
  if (!Has(name)) throw std::out_of_range("no field " + name);
  return fields.at(name);
}

int64_t Record::Number(const std::string& name) const {
  return std::stoll(Text(name), nullptr, Text(name).starts_with("0x") ? 16 : 10);
}

std::vector<Record> Ffprobe(const std::string& path, const std::string& arguments) {
  // The default writer brackets each section; the fields of inner sections join the outermost record.
  std::vector<Record> records;
  int depth = 0;
  for (const std::string& line : Split(Shell("ffprobe -v error " + arguments + " " + Quote(path)), '\n')) {
    const size_t equals = line.find('=');
    if (line.starts_with("[/")) {
      --depth;
    } else if (line.starts_with("[")) {
      if (depth++ == 0) records.emplace_back();
    } else if (depth > 0 && equals != std::string::npos && !line.ends_with("=N/A")) {
      // emplace keeps the value that came first, so an inner section cannot overwrite a field that
      // the outer one has already given.
      records.back().fields.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return records;
}

std::vector<Record> Tshark(const std::string& path, const std::string& filter, const std::vector<std::string>& fields) {
  std::string command = "tshark -X 'read_format:MPEG2 transport stream' -o mpeg_sect.verify_crc:TRUE -T fields";
  for (const std::string& field : fields) command += " -e " + field;
  std::vector<Record> records;
  for (const std::string& line : Split(Shell(command + " -Y " + Quote(filter) + " -r " + Quote(path)), '\n')) {
    Record& record = records.emplace_back();
    const std::vector<std::string> values = Split(line, '\t');
    for (size_t i = 0; i < values.size(); ++i) {
      // Columns come in the order of the -e options, so the index finds the name. An empty column
      // stays out of the record, and Has returns false for it.
      if (!values[i].empty()) record.fields[fields.at(i)] = values[i];
    }
  }
  return records;
}

std::vector<TracedHeader> TraceHeaders(const std::string& path) {
  const std::string trace = Shell("ffmpeg -nostdin -nostats -v repeat+info -i " + Quote(path) +
                                  " -map 0:v:0 -c copy -copyinkf -bsf:v trace_headers -f null - 2>&1");
  std::vector<TracedHeader> headers;
  bool in_packets = false;  // What comes before the first packet repeats its parameter sets.
  for (const std::string& line : Split(trace, '\n')) {
    if (!line.starts_with("[trace_headers")) continue;
    const std::string text = line.substr(line.find("] ") + 2);
    const size_t equals = text.rfind(" = ");
    if (text.starts_with("Packet:")) {
      in_packets = true;
    } else if (in_packets && equals == std::string::npos) {
      headers.push_back({.title = text});
    } else if (in_packets) {
      // "POSITION NAME BITS = VALUE"
      const size_t name = text.find_first_not_of("0123456789 ");
      // For "8 profile_idc 01100100 = 100" the name starts at the first character that is neither
      // digit nor space, which gives {"profile_idc", 100}.
      headers.back().fields.emplace_back(text.substr(name, text.find(' ', name) - name),
                                         std::stoll(text.substr(equals + 3)));
    }
  }
  return headers;
}

std::string CorpusPath(const std::string& name) {
  const char* folder = std::getenv("VELUNDA_CORPUS");
  return folder && *folder ? folder + ("/" + name) : "";
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::istringstream stream(text);
  // getline yields no piece after a final separator: "a\nb\n" gives two pieces and empty text
  // none. Empty pieces between separators are kept.
  for (std::string piece; std::getline(stream, piece, separator);) pieces.push_back(piece);
  return pieces;
}

std::string TwoLanguagesClip() {
  return Ffmpeg("two_languages.ts",
                "-f lavfi -i testsrc2=s=176x144:r=25:d=6 -f lavfi -i anoisesrc=r=48000:seed=1:d=6 "
                "-f lavfi -i sine=r=48000:d=6 -map 0 -map 1 -map 2 -c:v mpeg2video -c:a mp2");
}

}  // namespace test
