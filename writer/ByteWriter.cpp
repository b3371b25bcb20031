#include "writer/ByteWriter.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <zlib.h>

namespace tarvix::writer {

void saveFile(const std::string& path, const std::vector<uint8_t>& bytes, bool gzip) {
    if (gzip) {
        gzFile file = gzopen(path.c_str(), "wb6");
        if (file == nullptr) {
            throw std::runtime_error("cannot create " + path);
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const unsigned chunk =
                static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30));
            if (gzwrite(file, bytes.data() + done, chunk) != static_cast<int>(chunk)) {
                gzclose(file);
                throw std::runtime_error("cannot write " + path);
            }
            done += chunk;
        }
        if (gzclose(file) != Z_OK) {
            throw std::runtime_error("cannot finish " + path);
        }
        return;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    // An empty vector's data() may be null, which fwrite must not see.
    if (!file || (!bytes.empty() &&
                  std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tarvix::writer
