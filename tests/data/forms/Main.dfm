object MainForm: TMainForm
  Left = 192
  Top = -8
  Caption = 'Orders '#8211' open'
  Font.Name = 'Segoe UI'
  Font.Style = [fsBold]
  OnCreate = FormCreate
  TextHeight = 15
  object Grid: TListView
    Columns = <
      item
        Caption = 'Name'
        Width = 120
      end
      item
        AutoSize = True
      end>
    Hint = 
      'A long hint, written by the IDE in pieces that it joins with a p' +
      'lus sign'
  end
  inherited Toolbar: TToolbarFrame [1]
    Glyph.Data = {
      36030000424D3603000000000000360000002800000010000000100000000100
      18000000000000030000}
  end
  inline Status: TStatusFrame
    Ratio = 0.750000000000000000
    Price = 12.5c
  end
end
