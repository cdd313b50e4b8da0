#include "text/VeTextPieces.h"

#include <type_traits>

void AppendPiece(QString &text, QAnyStringView piece)
{
    piece.visit([&text](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView> || std::is_same_v<decltype(view), QLatin1StringView>)
            text.append(view);
        else
            text.append(Utf8ToString(QByteArrayView(view.data(), view.size())));
    });
}
