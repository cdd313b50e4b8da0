#pragma once
// The editor control's display of a long search or replace: a window-modal
// progress dialog that appears once the walk reports progress and closes when
// it ends; its Cancel button and Esc stop the walk.

class TCustomVeEdit;

void VeAttachSearchProgress(TCustomVeEdit &edit);
