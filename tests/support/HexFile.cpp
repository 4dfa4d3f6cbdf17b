/*
 * Turns hex text into bytes for test data. readHexFile reads a file's raw contents and
 * parseHexText splits them on whitespace, each token of one or two hex digits becoming one byte.
 * telegramFiles lists the .hex files in a subfolder of the telegrams folder under the test data
 * directory, in sorted order.
 */
#include "HexFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string parseHexText(const std::string& text)
{
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        unsigned value = 0;
        std::size_t digits = 0;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            const char c = text[i];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                throw std::runtime_error(std::string("not a hex digit: ") + c);
            value = value * 16 + d;
            ++digits;
            ++i;
        }
        // The length is checked only after the whole token is read: "7" gives 0x07, "1a" gives 26,
        // and "100" throws.
        if (digits > 2)
            throw std::runtime_error("hex token longer than one byte");
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string readStoredBytes(const std::filesystem::path& path)
{
    // Binary mode keeps the stored bytes unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readHexFile(const std::filesystem::path& path)
{
    return parseHexText(readStoredBytes(path));
}

std::filesystem::path telegramDir()
{
    return std::filesystem::path(FEROLT_TESTDATA_DIR) / "telegrams";
}

std::vector<std::filesystem::path> telegramFiles(const std::string& subfolder)
{
    std::vector<std::filesystem::path> files;
    const auto dir = telegramDir() / subfolder;
    // A missing folder records a non-fatal gtest failure and returns no files, so a test looping
    // over the list still fails instead of passing with no cases.
    if (!std::filesystem::is_directory(dir)) {
        ADD_FAILURE() << "missing test data folder " << dir;
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".hex")
            files.push_back(entry.path());
    // Directory order is unspecified, so sorting gives the same order on every run.
    std::sort(files.begin(), files.end());
    return files;
}
