// Hatches the masks (x, y, width, height in a picture's pixels) over the
// picture `at` shows at `scale`, in `box`, which holds `at` and clips them.
function hatch(box,masks,scale,at){
  masks.forEach(function(m){
    var d=document.createElement('div');
    d.className='mask';
    d.style.left=at.offsetLeft+m.x*scale+'px';d.style.top=at.offsetTop+m.y*scale+'px';
    d.style.width=m.width*scale+'px';d.style.height=m.height*scale+'px';
    box.appendChild(d);
  });
}
// A thumbnail shows the top of its picture at its own width.
document.querySelectorAll('.masked').forEach(function(box){
  var img=box.querySelector('img');
  hatch(box,JSON.parse(box.dataset.masks),img.width/+box.dataset.width,img);
});
function showRegion(r){
  document.querySelectorAll('#panel .mask').forEach(function(d){d.remove();});
  var later=[];
  document.getElementById('panel-title').textContent=r.textContent;
  ['before','after'].forEach(function(side){
    var img=document.getElementById('crop-'+side),none=document.getElementById('none-'+side),
      src=r.dataset[side+'Crop'];
    if(src){
      var s=r.dataset[side+'Size'].split(',');
      img.width=+s[0];img.height=+s[1];img.src=src;img.hidden=false;none.hidden=true;
      var masks=r.dataset[side+'Masks'];
      if(masks)later.push([img,JSON.parse(masks)]);
    }else{
      img.removeAttribute('src');img.hidden=true;none.hidden=false;
    }
  });
  var p=document.getElementById('panel');
  p.hidden=false;p.scrollTop=0;
  // Placed once the panel is laid out, where the crops now are.
  later.forEach(function(l){hatch(l[0].parentNode,l[1],1,l[0]);});
}
document.addEventListener('click',function(e){
  var r=e.target.closest('.region');
  if(r){e.preventDefault();showRegion(r);return;}
  if(e.target.id==='close')document.getElementById('panel').hidden=true;
});
document.addEventListener('keydown',function(e){
  if(e.key==='Escape')document.getElementById('panel').hidden=true;
});
