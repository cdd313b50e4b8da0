#pragma once
// The editor's named pictures. "VeEditInternalImages" (ten bookmark pictures
// in a strip) and "VeEditWrapped" (the word-wrap mark on pure green, its mask
// colour) are drawn by code; any other name is looked up among the
// application's Qt resources as ":/<name>". Names compare without regard to case.

#include <QImage>
#include <QString>

#include <stdexcept>

class EResNotFound : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raises EResNotFound ("Resource %s not found") for an unknown name.
QImage LoadVeEditBitmap(const QString &name);
