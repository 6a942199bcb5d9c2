// Keeps the library non-empty while modules are being added; replaced by the real modules.
