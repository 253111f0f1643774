// What the plug-in tells the host about itself.
#pragma once

constexpr unsigned kProductId = 0x10540024;
constexpr unsigned kPlugInId = 0x493d0024;
constexpr int kPlugInTypeExport = 2;
constexpr unsigned kInterfaceVersion = 561;

constexpr const char *kPlugInName = "Orvane3D Exporter   Copyright (C) 2026 the OVX exporter authors";
constexpr const char *kFileTypeLabel = "Orvane3D (*.ovx)";
// Given without a dot, unlike kSceneExtension, which keeps the leading dot that ChangeExtension
// expects.
constexpr const char *kFileExtension = "ovx";
constexpr const char *kSceneExtension = ".sdf";
