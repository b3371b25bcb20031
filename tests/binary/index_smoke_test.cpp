/*
 * Writes an empty index to a temporary file and reads it back, a quick check that the writer,
 * stream and index reader agree on the 72-byte form.
 */
#include <gtest/gtest.h>

#include "binary/BinaryIndex.h"
#include "binary/BinaryStream.h"
#include "writer/IndexWriter.h"

using namespace tarvix;

TEST(IndexSmoke, EmptyCurrentIndexIs72Bytes) {
    binary::BinaryIndex index;
    const auto bytes = writer::indexBytes(index, writer::PreambleForm::Current);
    EXPECT_EQ(bytes.size(), 72u);
    const std::string path = ::testing::TempDir() + "smoke.bin.idx";
    writer::saveFile(path, bytes, true);
    binary::BinaryStream stream;
    stream.open(path, binary::BinaryStream::Read, false);
    ASSERT_TRUE(stream.isOpen());
    binary::BinaryIndex read;
    // Cleared so that the 2 expected below must come from the file, not from the default.
    read.header.version = 0;
    binary::readBinaryIndex(stream, read);
    EXPECT_EQ(read.header.kindName, "Index");
    EXPECT_EQ(read.header.version, 2);
    EXPECT_FALSE(stream.shortRead());
}
