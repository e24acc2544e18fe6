#include "zave/lodamir/heart_rate_trend.h"

#include "zave/lodamir/number_text.h"

#include <cerrno>
#include <fstream>
#include <string>

namespace zave::report {

namespace {

QString NextLine(std::istream& in)
{
    std::string line;
    if (!std::getline(in, line))
        return QString();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace

void TComunicaMeas::ReadMeasurements(const std::filesystem::path& file)
{
    count_ = 0;
    values_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        throw ReportError(QStringLiteral("File not found"));
    // A day of seconds takes well under a megabyte; anything far larger is not a trend file.
    if (const auto size = std::filesystem::file_size(file, ec); !ec && size > (64u << 20))
        throw ReportError(QStringLiteral("The file %1 is too large to be read").arg(QString::fromStdString(file.string())));
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file, ec))
        throw ReportError(QStringLiteral("I/O error %1").arg(errno != 0 ? errno : EIO));
    const int count = StrToInt(NextLine(in));
    count_ = count;
    // Grown line by line: the count is not trusted to size anything before the lines exist.
    for (int i = 0; i < count; ++i)
        values_.push_back(StrToInt(NextLine(in)));
}

void TComunicaMeas::GetRR(std::vector<int>& destination) const
{
    if (count_ < 1)
        return;
    if (destination.size() < values_.size())
        destination.resize(values_.size());
    std::copy(values_.begin(), values_.end(), destination.begin());
}

std::vector<QPointF> TrendPoints(const TComunicaMeas& trend)
{
    std::vector<QPointF> points;
    if (trend.GetNumberMeasurements() < 2)
        return points;
    std::vector<int> values;
    trend.GetRR(values);
    // The first value, at x = 0, is left out.
    for (std::size_t i = 1; i < values.size(); ++i)
        points.emplace_back(static_cast<double>(i) / 60.0, values[i]);
    return points;
}

}  // namespace zave::report
