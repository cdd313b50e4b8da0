/*
 * Appends one piece of text, whatever its encoding, to a UTF-16 or a UTF-8 string; each function
 * visits the view's actual type and converts only what differs from the target.
 */
#include "text/VeTextPieces.h"

#include <type_traits>

void AppendPiece(QString &text, QAnyStringView piece)
{
    piece.visit([&text](auto view) {
        // Only UTF-8 views reach the else branch, and they are read through Utf8ToString.
        if constexpr (std::is_same_v<decltype(view), QStringView> || std::is_same_v<decltype(view), QLatin1StringView>)
            text.append(view);
        else
            text.append(Utf8ToString(QByteArrayView(view.data(), view.size())));
    });
}

void AppendPieceUtf8(QByteArray &text, QAnyStringView piece)
{
    piece.visit([&text](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            text.append(view.data(), view.size());
        else if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
            text.append(QString(view).toUtf8());
        else
            text.append(view.toUtf8());
    });
}
